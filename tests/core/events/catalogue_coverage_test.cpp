// Every message id the library can hand out has a text in the embedded
// catalogue: the texts of the error codes its sources declare (scanned from
// the sources, so a new code without a text fails here) and the display
// names and descriptions of the configuration properties.
#include "core/ConfigProperties.h"
#include "event/EvGetLocText.h"
#include "log/MMS2BaseError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Error code constants of the sources: "<NAME>_ERR_<...> = n" and
// "kErr<Name> = n", with the file that declares them.
std::map<std::string, int> declaredErrorCodes()
{
    static const std::regex kConstant(
        R"(constexpr\s+(?:std::)?(?:int|int32_t)\s+([A-Z0-9_]*_ERR_[A-Z0-9_]+|kErr[A-Z][A-Za-z0-9]*)\s*=\s*([0-9]+)\s*;)");
    std::map<std::string, int> codes;
    for (const char* folder : {"src", "platform", "include"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(ZQ_SOURCE_DIR) / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
                continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string body = text.str();
            for (std::sregex_iterator it(body.begin(), body.end(), kConstant), end; it != end; ++it)
                codes[entry.path().filename().string() + ": " + (*it)[1].str()] = std::stoi((*it)[2].str());
        }
    }
    return codes;
}

bool hasText(int messageId)
{
    std::string text;
    return zq::catalogue::lookup(messageId, text) && !text.empty();
}

TEST(CatalogueCoverage, EveryDeclaredErrorCodeHasAText)
{
    const auto codes = declaredErrorCodes();
    ASSERT_GT(codes.size(), 20u) << "the scan of " << ZQ_SOURCE_DIR << " found no error codes";
    for (const auto& [name, code] : codes) {
        EXPECT_TRUE(hasText(MMS2BaseError::getEvEventErrorCodeID(code))) << name << " = " << code << " has no text";
        char text[MMS2_ERROR_TEXT_SIZE];
        MMS2BaseError::getErrorStringForCode(code, text, sizeof text, 0);
        EXPECT_EQ(std::string::npos, std::string(text).find("has no text")) << name;
    }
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
