// File names through the name rules, and opening, deleting and renaming files of random names
// in a folder of their own. Each name is accepted or refused as the rules say; an operation
// that fails leaves the folder as it was, one that succeeds changes just what it names; and
// nothing ever appears, changes or goes outside the folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/Fuzz.h"
#include "platform/Cp437.h"
#include "platform/Failure.h"
#include "platform/Files.h"
#include "support/TempDirectory.h"

namespace {

using kartolino::Failure;
namespace fs = std::filesystem;
namespace failure = kartolino::failure;

using Folder = std::map<std::string, std::string>;  // name: content, "<folder>" for a folder

Folder snapshot(const fs::path& folder) {
    Folder entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string content = "<folder>";
        if (!entry.is_directory()) {
            std::ifstream in(entry.path(), std::ios::binary);
            content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        entries[entry.path().filename().string()] = content;
    }
    return entries;
}

// The name rules, as a user reads them: no empty name, at most one dot and at most 8
// characters before it, no control character and none of " + , : ; < = > [ ] | / \.
bool breaksNameRules(std::string_view name) {
    if (name.empty()) return true;
    const auto dot = name.find('.');
    if (dot != std::string_view::npos && (dot > 8 || name.find('.', dot + 1) != name.npos))
        return true;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return true;
        if (std::string_view("\"+,:;<=>[]|/\\").find(c) != std::string_view::npos) return true;
    }
    return false;
}

std::string upper(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

// A folder holds a name that the program formed (code page 437) in UTF-8.
std::string onDisk(std::string_view resolved) {
    return kartolino::cp437::toUtf8(resolved);
}

// Names compare without regard to case (a to z and the code page's letter pairs), and a dot
// with nothing after it is no extension ("A." is "A").
std::string folded(std::string_view codePageName) {
    if (codePageName.size() > 1 && codePageName.ends_with('.')) codePageName.remove_suffix(1);
    constexpr std::string_view lower = "\x81\x84\x94\x82\x87\x86\x91\xa4";  // ü ä ö é ç å æ ñ
    constexpr std::string_view upperPair = "\x9a\x8e\x99\x90\x80\x8f\x92\xa5";
    std::string out = upper(codePageName);
    for (char& c : out)
        if (auto at = lower.find(c); at != std::string_view::npos) c = upperPair[at];
    return out;
}

// The entry of the folder that a resolved name finds: its own spelling first, else the first
// in byte order of those that match; empty when none does.
std::string entryFor(const Folder& folder, const std::string& resolved) {
    if (folder.count(onDisk(resolved))) return onDisk(resolved);
    for (const auto& [entry, content] : folder)  // in byte order
        if (folded(kartolino::cp437::fromUtf8(entry)) == folded(resolved)) return entry;
    return {};
}

bool hasWildcard(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

// A name from the input. A small alphabet makes names meet each other often: the bytes up to
// 0xEF are letters, digits, dots, wildcards, separators and a few bytes the rules refuse; 0xF0
// takes the next byte as it stands, 0xF1 adds 250 letters.
std::string nameFrom(kartolino::fuzz::Input& input) {
    constexpr std::string_view alphabet = "aAbB.*?/\\ 1\"\x7f\x01\x84-";
    std::string name;
    for (unsigned n = input.below(13); n > 0 && !input.empty(); --n) {
        const std::uint8_t b = input.byte();
        if (b == 0xF0)
            name += static_cast<char>(input.byte());
        else if (b == 0xF1)
            name += std::string(250, 'a');
        else
            name += alphabet[b % alphabet.size()];
    }
    return name;
}

struct Place {
    kartolino::test::TempDirectory root;
    fs::path outer = root.path / "outer";
    fs::path work = outer / "work";
    Folder rootSeen, outerSeen;

    Place() {
        fs::create_directory(outer);
        fs::create_directory(work);
        std::ofstream(outer / "KEEP.ETT", std::ios::binary) << "kept outside";
        rootSeen = snapshot(root.path);
        outerSeen = snapshot(outer);
    }
    // Nothing beside the work folder or above it has changed.
    void checkOutside() const {
        FUZZ_CHECK(snapshot(root.path) == rootSeen);
        Folder outerNow = snapshot(outer);
        FUZZ_CHECK(outerNow == outerSeen);
    }
};

// Runs an operation; the failure number it ended with, or nothing when it succeeded.
template <typename Operation>
std::optional<int> attempt(Operation&& operation) {
    try {
        operation();
        return std::nullopt;
    } catch (const Failure& f) {
        return f.number();
    }
}

void trace(const char* operation, const std::string& name, std::optional<int> failed,
           const std::string& newName = {}) {
    if (!kartolino::fuzz::tracing()) return;
    std::fprintf(stderr, "%s \"%s\" \"%s\": failure %d\n", operation,
                 kartolino::fuzz::escaped(name).c_str(), kartolino::fuzz::escaped(newName).c_str(),
                 failed.value_or(0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kartolino::fuzz::Input input(data, size);
    Place place;
    kartolino::Files files(place.work);

    for (int step = 0; step < 12 && !input.empty(); ++step) {
        const unsigned operation = input.below(4);
        const std::string name = nameFrom(input);
        const Folder before = snapshot(place.work);
        const bool refused = breaksNameRules(name);
        const std::string resolved = upper(name);

        if (operation == 0) {
            std::string result;
            auto failed = attempt([&] { result = files.resolveName(name); });
            trace("resolve", name, failed);
            FUZZ_CHECK(failed.has_value() == refused);
            if (failed) FUZZ_CHECK(*failed == failure::badFileName);
            if (!failed) FUZZ_CHECK(result == resolved);
        } else if (operation == 1) {
            const int recordLength = 1 + static_cast<int>(input.below(64));
            const int records = static_cast<int>(input.below(3));
            auto failed = attempt([&] {
                kartolino::RecordFile file = files.open(name, recordLength);
                for (int n = 1; n <= records; ++n) file.put(n);
            });
            trace("open", name, failed);
            const Folder after = snapshot(place.work);
            if (refused || hasWildcard(name)) FUZZ_CHECK(failed == failure::badFileName);
            if (failed) {
                // A name the rules allow fails only when it is too long for the file system,
                // or names the folder itself.
                if (!refused && !hasWildcard(name))
                    FUZZ_CHECK(onDisk(resolved).size() > 255 || resolved == ".");
                FUZZ_CHECK(after == before);
            } else {
                Folder expected = before;
                std::string entry = entryFor(before, resolved);
                if (entry.empty()) entry = onDisk(resolved);
                auto& content = expected[entry];
                content.resize(
                    std::max(content.size(), static_cast<std::size_t>(records * recordLength)));
                FUZZ_CHECK(after.size() == expected.size() && after.count(entry) == 1);
                FUZZ_CHECK(after.at(entry).size() == content.size());
                for (const auto& [other, bytes] : before)
                    if (other != entry) FUZZ_CHECK(after.at(other) == bytes);
            }
        } else if (operation == 2) {
            auto failed = attempt([&] { files.deleteFiles(name); });
            trace("delete", name, failed);
            const Folder after = snapshot(place.work);
            if (refused) FUZZ_CHECK(failed == failure::badFileName);
            if (failed) {
                FUZZ_CHECK(after == before);
            } else {
                // Only files went, and at least one.
                FUZZ_CHECK(after.size() < before.size());
                for (const auto& [entry, bytes] : after) FUZZ_CHECK(before.at(entry) == bytes);
            }
            if (!refused && !hasWildcard(name)) {
                // Without wildcards exactly the file of that name goes.
                Folder expected = before;
                auto named = expected.find(entryFor(before, resolved));
                if (named != expected.end() && named->second != "<folder>") expected.erase(named);
                FUZZ_CHECK(after == expected);
                FUZZ_CHECK(failed.has_value() == (expected == before));
            }
        } else {
            const std::string newName = nameFrom(input);
            const std::string newResolved = upper(newName);
            auto failed = attempt([&] { files.renameFile(name, newName); });
            trace("rename", name, failed, newName);
            const Folder after = snapshot(place.work);
            if (refused || hasWildcard(name) || breaksNameRules(newName) || hasWildcard(newName))
                FUZZ_CHECK(failed == failure::badFileName);
            else if (entryFor(before, resolved).empty())
                FUZZ_CHECK(failed == failure::fileNotFound);
            else if (!entryFor(before, newResolved).empty())
                FUZZ_CHECK(failed == failure::fileExists);
            if (failed) {
                FUZZ_CHECK(after == before);
            } else {
                const std::string from = entryFor(before, resolved);
                Folder expected = before;
                expected.erase(from);
                expected[onDisk(newResolved)] = before.at(from);
                FUZZ_CHECK(after == expected);
            }
        }
        place.checkOutside();
    }
    return 0;
}
