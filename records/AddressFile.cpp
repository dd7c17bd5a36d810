#include "records/AddressFile.h"

namespace kartolino {

AddressFile AddressFile::open(Files& files, std::string_view fileName) {
    RecordFile file = files.open(fileName, addressRecordLength);
    file.defineFields({15, 15, 30, 4, 15, 12, 12, 12, 60, 60, 60});
    return AddressFile(std::move(file));
}

std::string AddressFile::trimmed(Field f) const {
    return trimTrailingBlanks(field(f));
}

std::string trimTrailingBlanks(std::string_view text) {
    auto end = text.find_last_not_of(' ');
    return std::string(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

}  // namespace kartolino
