#pragma once
// A file that another program writes while one of ours reads it: at the readers' hook, after the
// file's identity was taken and before the last read, its content is replaced in place. The
// standard library and the system alone, so that test builds of the thumbnailer can use it too.
#include <string>

namespace qorlith::test {

// Replaces the content of the open file `fd` with `bytes` in place (the same file, its new length
// that of `bytes`), as another program writing it would. False when it cannot.
bool replaceOpenFile(int fd, const std::string& bytes);

// Sets the file's modification time an hour back, as for a document saved a while ago: a change
// made now then shows in it however coarse the file system's clock.
bool backdate(const char* path);

// While it lives, the next file whose reader comes to the hook gets `bytes` as its content there;
// with `passBy`, the readers that come to it first that many times find their files unchanged.
class ChangeWhileRead {
public:
    explicit ChangeWhileRead(std::string bytes, int passBy = 0);
    ~ChangeWhileRead();
    ChangeWhileRead(const ChangeWhileRead&) = delete;
    ChangeWhileRead& operator=(const ChangeWhileRead&) = delete;
    // Whether a reader came to the hook and the file was changed.
    bool changed() const;
};

} // namespace qorlith::test
