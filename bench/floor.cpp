// floor SOURCE OUTPUT
//
// The least a run must do with its source: read it, copy it once in memory, write the
// copy to a temporary file in the output's folder and rename that over the output, as
// corvane puts its output in place whole. The benchmark holds corvane's time against it.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

bool readWhole(const char* path, std::string& text) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) return false;
    text.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t got = ::read(fd, text.data() + done, text.size() - done);
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    text.resize(done);
    return ::close(fd) == 0;
}

bool writeWhole(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: floor SOURCE OUTPUT\n", stderr);
        return 2;
    }
    std::string source;
    if (!readWhole(argv[1], source)) return 1;
    const std::string copy = source;

    const std::string output = argv[2];
    const std::size_t slash = output.rfind('/');
    std::string temporary = (slash == std::string::npos ? std::string() : output.substr(0, slash + 1)) + ".floor-XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) return 1;
    // A new output gets what the umask leaves of read and write for all, not mkstemp's 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    bool written = ::fchmod(fd, 0666 & ~mask) == 0 && writeWhole(fd, copy);
    if (::close(fd) != 0 || !written || std::rename(temporary.c_str(), output.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return 1;
    }
    return 0;
}
