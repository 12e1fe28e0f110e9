// #INCLUDE: the named file's lines take the place of the directive.
#pragma once

namespace corvane {

struct Run;

// Writes the named file's lines through the output writer, or with #PASSINCLUDES the
// directive itself, and leaves the line empty. Inside a library section that is not
// being loaded the line is left as it is.
void expandIncludeDirective(Run& run);

}  // namespace corvane
