// Every message id the library can hand out has a text in the embedded
// catalogue: the texts of the error codes a call can return or leave in
// getErrorCode() or getDBError() and the display names and descriptions of the
// configuration properties. The codes are scanned from the sources (so a new
// code without a text fails here): the error code constants, the codes the
// error setters are given, the layer's ZQDB_ERR_* enumerators; the engine's
// codes the layer passes on are listed here. Each of them is also in the
// users' table of docs/errors.md, and each code of that table has a text.
#include "core/ConfigProperties.h"
#include "db/ZqDatabase.h"
#include "event/EvGetLocText.h"
#include "log/MMS2BaseError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The engine's primary codes that a call can pass on (1 to 26; 27 and 28 are
// notices, never a failure), and a few extended codes, each read as the text
// of its primary code.
constexpr int kEnginePrimaryCodes = 26;
const std::pair<int, int> kExtendedCodes[] = {{266, 10}, {517, 5}, {1544, 8}, {2067, 19}, {787, 19}};

std::string fileText(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The error codes the sources declare or set, each with where it was found:
//   - constants "<NAME>_ERR_<...> = n" and "kErr<Name> = n";
//   - any integer constant of a value from 50000 to 99999 (the range of the
//     snapshot, deduplication and provisioning codes);
//   - enumerators "ZQDB_ERR_<...> = n";
//   - the code given to an error setter (setErrorCode, setErrCodeAndErrString-
//     ForCode, setError, zqSetCode, setStatusAndError, ownError): a number,
//     or a constant of the same file.
std::map<int, std::string> scanErrorCodes()
{
    static const std::regex kConstant(
        R"(constexpr\s+(?:std::)?(?:int|int32_t|long long)\s+([A-Za-z_][A-Za-z0-9_]*)\s*=\s*([0-9]+)\s*;)");
    static const std::regex kEnumerator(R"(\b(ZQDB_ERR_[A-Z0-9_]+)\s*=\s*([0-9]+)\b)");
    static const std::regex kErrorName(R"([A-Z0-9_]*_ERR_[A-Z0-9_]+|kErr[A-Z][A-Za-z0-9]*)");
    // The code is the first argument of these, the second of the others.
    static const std::regex kSetter(
        R"(\b(?:(?:setErrorCode|setErrCodeAndErrStringForCode|setError|ownError)\s*\(|(?:zqSetCode|setStatusAndError(?:ForValidation)?)\s*\([^,()]+,)\s*([A-Za-z_][A-Za-z0-9_]*|[0-9]+)\s*[,)])");
    std::map<int, std::string> codes;
    for (const char* folder : {"src", "platform", "include"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(ZQ_SOURCE_DIR) / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
                continue;
            const std::string file = entry.path().filename().string();
            // Line by line, each pattern only on the lines that can hold it
            // (the whole tree through std::regex is slow).
            std::vector<std::string> lines;
            std::istringstream body(fileText(entry.path()));
            for (std::string line; std::getline(body, line);)
                lines.push_back(line);
            const auto matches = [&](const std::regex& pattern, const char* word, auto each) {
                for (const std::string& line : lines) {
                    if (line.find(word) == std::string::npos)
                        continue;
                    for (std::sregex_iterator it(line.begin(), line.end(), pattern), end; it != end; ++it)
                        each(*it);
                }
            };
            std::map<std::string, int> constants;
            matches(kConstant, "constexpr", [&](const std::smatch& m) {
                const std::string name = m[1].str();
                const int value = std::stoi(m[2].str());
                constants[name] = value;
                if (std::regex_match(name, kErrorName) || (value >= 50000 && value <= 99999))
                    codes.emplace(value, file + ": " + name);
            });
            matches(kEnumerator, "ZQDB_ERR_",
                    [&](const std::smatch& m) { codes.emplace(std::stoi(m[2].str()), file + ": " + m[1].str()); });
            for (const char* setter : {"setErr", "zqSetCode", "setStatusAndError", "ownError"}) {
                matches(kSetter, setter, [&](const std::smatch& m) {
                    const std::string given = m[1].str();
                    if (std::isdigit(static_cast<unsigned char>(given[0])))
                        codes.emplace(std::stoi(given), file + ": " + m[0].str());
                    else if (constants.count(given) != 0)
                        codes.emplace(constants[given], file + ": " + given);
                });
            }
        }
    }
    codes.erase(0); // a setter given 0 clears the code
    return codes;
}

// The scan, once for the tests of the program.
const std::map<int, std::string>& declaredErrorCodes()
{
    static const std::map<int, std::string> codes = scanErrorCodes();
    return codes;
}

// The codes of the users' table of docs/errors.md: the first cell of each row
// of the table under "## Codes a call can leave", one code per row.
std::set<int> documentedCodes()
{
    std::istringstream doc(fileText(fs::path(ZQ_SOURCE_DIR) / "docs" / "errors.md"));
    static const std::regex kRow(R"(^\|\s*([0-9]+)\s*\|)");
    std::set<int> codes;
    bool inTable = false;
    for (std::string line; std::getline(doc, line);) {
        if (line.rfind("## ", 0) == 0)
            inTable = line == "## Codes a call can leave";
        std::smatch m;
        if (inTable && std::regex_search(line, m, kRow))
            codes.insert(std::stoi(m[1].str()));
    }
    return codes;
}

bool hasText(int messageId)
{
    std::string text;
    return zq::catalogue::lookup(messageId, text) && !text.empty();
}

std::string textOf(int code)
{
    char text[MMS2_ERROR_TEXT_SIZE];
    return MMS2BaseError::getErrorStringForCode(code, text, sizeof text, 0);
}

TEST(CatalogueCoverage, EveryCodeACallCanLeaveHasAText)
{
    std::map<int, std::string> codes = declaredErrorCodes();
    ASSERT_GT(codes.size(), 100u) << "the scan of " << ZQ_SOURCE_DIR << " found too few error codes";
    // Codes the scan must find: those it missed before it read enumerators,
    // setters and local constants.
    for (int code :
         {int(ZQDB_ERR_NOT_JOINED), int(ZQDB_ERR_COLUMN_MISMATCH), int(ZQDB_ERR_CANNOT_CREATE), 60295, 60915})
        EXPECT_EQ(1u, codes.count(code)) << code << " was not found by the scan";
    for (int code = 1; code <= kEnginePrimaryCodes; ++code)
        codes.emplace(code, "an engine code the layer passes on");
    for (const auto& [code, where] : codes) {
        EXPECT_TRUE(hasText(MMS2BaseError::getEvEventErrorCodeID(code))) << where << ": " << code << " has no text";
        EXPECT_EQ(std::string::npos, textOf(code).find("has no text")) << where << ": " << code;
    }
}

TEST(CatalogueCoverage, EngineAndLayerCodesReadTheirOwnTexts)
{
    EXPECT_EQ("The database is busy: another connection held a lock longer than the busy wait.", textOf(5));
    EXPECT_EQ("The database file could not be opened.", textOf(14));
    EXPECT_EQ("The file is not a database.", textOf(26));
    EXPECT_EQ("No management database is configured.", textOf(ZQDB_ERR_NO_DATABASE));
    EXPECT_EQ("The database file already exists.", textOf(ZQDB_ERR_FILE_EXISTS));
    // An extended code reads its primary code's text, in events too.
    for (const auto& [extended, primary] : kExtendedCodes) {
        EXPECT_EQ(textOf(primary), textOf(extended)) << extended;
        EXPECT_EQ(MMS2BaseError::getEvEventErrorCodeID(primary), MMS2BaseError::getEvEventErrorCodeID(extended));
    }
    // The library's own codes keep theirs, even where their low byte is an
    // engine code's (261: 5 + 256).
    EXPECT_NE(textOf(5), textOf(261));
    EXPECT_EQ("Error code 1234567 has no text", textOf(1234567));
}

TEST(CatalogueCoverage, TheUsersTableListsEveryCode)
{
    const std::set<int> documented = documentedCodes();
    ASSERT_GT(documented.size(), 100u) << "no table \"## Codes a call can leave\" found in docs/errors.md";
    for (const auto& [code, where] : declaredErrorCodes())
        EXPECT_EQ(1u, documented.count(code)) << where << ": " << code << " is not in the table of docs/errors.md";
    for (int code = 1; code <= kEnginePrimaryCodes; ++code)
        EXPECT_EQ(1u, documented.count(code)) << "engine code " << code << " is not in the table of docs/errors.md";
    for (int code : documented)
        EXPECT_EQ(std::string::npos, textOf(code).find("has no text")) << "docs/errors.md lists " << code;
}

TEST(CatalogueCoverage, EveryConfigurationPropertyHasANameAndADescription)
{
    std::size_t count = 0;
    const ConfigPropertyRow* rows = getConfigPropertyRows(count);
    ASSERT_GT(count, 0u);
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_TRUE(hasText(rows[i].nameId)) << rows[i].name << " name id " << std::hex << rows[i].nameId;
        EXPECT_TRUE(hasText(rows[i].descId)) << rows[i].name << " description id " << std::hex << rows[i].descId;
    }
}

} // namespace
