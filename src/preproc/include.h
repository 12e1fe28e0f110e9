// #INCLUDE: the named file's lines take the place of the directive.
#pragma once

namespace corvane {

struct Run;

void expandIncludeDirective(Run& run);

}  // namespace corvane
