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
    return std::string(withoutFillingBlanks(text));
}

}  // namespace kartolino
