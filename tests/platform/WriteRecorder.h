// Records every write() to one file descriptor as the system received it, so that a test can
// count the writes a frame took. The test program's own write() stands in front of the C
// library's and passes every call on unchanged; only the recording is added.
#pragma once

#include <string>
#include <vector>

namespace kartolino::test {

class WriteRecorder {
  public:
    explicit WriteRecorder(int fd);  // one recorder at a time
    ~WriteRecorder();
    WriteRecorder(const WriteRecorder&) = delete;
    WriteRecorder& operator=(const WriteRecorder&) = delete;

    // The writes since the start or the last take(), each as its bytes.
    std::vector<std::string> take();
};

}  // namespace kartolino::test
