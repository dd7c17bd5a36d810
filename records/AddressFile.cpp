#include "records/AddressFile.h"

#include <array>

namespace kartolino {

AddressFile AddressFile::open(Files& files, std::string_view fileName, Files::Access access) {
    RecordFile file = files.open(fileName, addressRecordLength, Files::Locking::whileOpen, access);
    std::array<int, addressRecordLayout.size()> widths{};
    for (std::size_t i = 0; i < widths.size(); ++i) widths[i] = addressRecordLayout[i].width;
    file.defineFields(widths);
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
