// The settings file and the log writer: what is read from [MediaManager], what a wrong file gives
// (one warning line each), where log lines go and how a record is written as one line.
#include "support/RecordingSink.h"
#include "support/TestSettings.h"

#include "log/MMDebug.h"
#include "log/ZqLog.h"
#include "sys/ZQPlatformInfo.h"
#include "sys/ZqSettings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Makes a per-process directory under ZQ_TEST_TMP, or under /tmp when that variable is unset or
// empty, so separate runs do not share files. Errors from mkdir, such as the directory already
// existing, are ignored.
std::string tempDir(const char* name)
{
    const char* root = std::getenv("ZQ_TEST_TMP");
    std::string base = root && *root ? root : "/tmp";
    ::mkdir(base.c_str(), 0700);
    std::string dir = base + "/" + name + "_" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0700);
    return dir;
}

// Points ZQMMDB_SETTINGS at a file with the given text for one test.
class SettingsFile : public ::testing::Test {
protected:
    // Each call writes the same path again and reloads. Every later read sees only this text.
    void write(const std::string& text)
    {
        m_path = tempDir("settings") + "/zqmmdb.ini";
        std::ofstream(m_path) << text;
        ::setenv("ZQMMDB_SETTINGS", m_path.c_str(), 1);
        zq::settings::reload();
    }
    // The variable is unset and the settings are reloaded and the log writer reconfigured. This
    // keeps a LogDirectory set by one test out of the next test. The directory is removed only
    // when it is empty.
    void TearDown() override
    {
        ::unsetenv("ZQMMDB_SETTINGS");
        zq::settings::reload();
        zq::log::configure();
        if (!m_path.empty()) {
            std::remove(m_path.c_str());
            ::rmdir(m_path.substr(0, m_path.rfind('/')).c_str());
        }
    }

    // These are the in-process values that set() writes; they live as long as the fixture.
    ScopedTestSettings m_settings;
    std::string m_path;
};

TEST_F(SettingsFile, NumbersAndTextsAreReadFromTheMediaManagerSection)
{
    // The same key set to 7 under [Other] must not be read. The padded key and value show that
    // values are trimmed. The lower-case lookup below shows that keys match without regard to
    // case. 0x10 reads as 16.
    write("; local settings\n"
          "[Other]\n"
          "nSnapGetTransEnabled=7\n"
          "[MediaManager]\n"
          "  nSnapGetTransEnabled = 1 \n"
          "WildCardBasedSiloRetrieval=0x10\n"
          "ForceDeconfigureLSMA=-3\n"
          "Broken=12abc\n"
          "HubkeeperHostName=cs.example\n");
    ZQPlatformInfo info;

    int i = 99;
    EXPECT_TRUE(info.getNumber("MediaManager", "nsnapgettransenabled", i));
    EXPECT_EQ(i, 1);
    unsigned long long u = 0;
    EXPECT_TRUE(info.getNumber("MediaManager", "WildCardBasedSiloRetrieval", u));
    EXPECT_EQ(u, 16u);

    // Missing, malformed or out of range: false, value untouched.
    unsigned long ul = 5;
    // -3 does not fit an unsigned long, so this read fails. The same text is read into a long
    // further down.
    EXPECT_FALSE(info.getNumber("MediaManager", "ForceDeconfigureLSMA", ul));
    EXPECT_FALSE(info.getNumber("MediaManager", "Broken", ul));
    // The pointer form of getNumber fails in the same way and also leaves the value as it was.
    EXPECT_FALSE(info.getNumber("MediaManager", "Absent", &ul));
    EXPECT_EQ(ul, 5u);
    long l = 0;
    EXPECT_TRUE(info.getNumber("MediaManager", "ForceDeconfigureLSMA", &l));
    EXPECT_EQ(l, -3);

    char host[256];
    EXPECT_TRUE(info.getHubkeeperHostName(host, sizeof host));
    EXPECT_STREQ(host, "cs.example");

    // In-process values win over the file; a null value hides the setting.
    m_settings.set("nSnapGetTransEnabled", "0");
    EXPECT_TRUE(info.getNumber("MediaManager", "nSnapGetTransEnabled", i));
    EXPECT_EQ(i, 0);
    m_settings.set("nSnapGetTransEnabled", nullptr);
    i = 42;
    EXPECT_FALSE(info.getNumber("MediaManager", "nSnapGetTransEnabled", i));
    EXPECT_EQ(i, 42);
    // Once the in-process values are cleared, the file's value 1 is seen again.
    zq::settings::clearTestValues();
    EXPECT_TRUE(info.getNumber("MediaManager", "nSnapGetTransEnabled", i));
    EXPECT_EQ(i, 1);
}

TEST_F(SettingsFile, LogLinesGoToTheConfiguredDirectoryOneLinePerRecord)
{
    std::string dir = tempDir("logs");
    std::string logPath = dir + "/zqmmdb.log";
    std::remove(logPath.c_str());
    // DebugLevel 1 lets the level-1 lines through and drops the level-3 line checked below.
    write("[MediaManager]\nLogDirectory=" + dir + "\nDebugLevel=1\n");

    MMDebug debug;
    debug.refreshAllParams();
    // The newline in the text is written as a backslash and an n, so the forged second line stays
    // inside the first record.
    debug.DebugMM(1, 0, "MOUNT   ", -123456, -1, "Mounted [%d]\nforged line", 7);
    debug.DebugMM(3, 0, "MOUNT   ", -1, -1, "information is below the level");
    debug.Error("ZQMMDBLibInfo::getLibInfo", ":%s:%d: Failed", "file.cpp", 12);

    std::ifstream in(logPath);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    // The job id -123456 is written as given, after the bracketed tag.
    EXPECT_NE(text.find("[MOUNT   ] job=-123456 Mounted [7]\\nforged line\n"), std::string::npos) << text;
    // File and line are left out of the lines an operator reads.
    EXPECT_NE(text.find("[ZQMMDBLibInfo::getLibInfo] job=-1 Failed\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("file.cpp"), std::string::npos) << text;
    EXPECT_EQ(text.find("below the level"), std::string::npos);
    std::remove(logPath.c_str());
    ::rmdir(dir.c_str());
}

// A record is one line however its tag and text came: every control
// character, tab and DEL among them, is written escaped.
TEST_F(SettingsFile, ControlCharactersOfTagAndTextAreWrittenEscaped)
{
    std::string dir = tempDir("logs");
    std::string logPath = dir + "/zqmmdb.log";
    std::remove(logPath.c_str());
    write("[MediaManager]\nLogDirectory=" + dir + "\nDebugLevel=1\n");
    // The log writer is configured after the file is written so that its lines go to this test's
    // directory.
    zq::log::configure();

    // Each case gives a tag, a text and the exact line expected. Tab is written as \t, CR LF as
    // \r\n, and DEL and other control bytes as \x with two hex digits. The UTF-8 bytes and
    // printable ASCII in the last case pass through unchanged.
    const struct {
        const char* tag;
        const char* text;
        const char* written;
    } cases[] = {
        {"t", "name\tforged\tcolumns", "[t] job=1 name\\tforged\\tcolumns\n"},
        {"t", "rub\x7fout", "[t] job=1 rub\\x7fout\n"},
        {"t", "a\r\nb", "[t] job=1 a\\r\\nb\n"},
        {"t", "\x1b[2Jclear \x01 \x1f", "[t] job=1 \\x1b[2Jclear \\x01 \\x1f\n"},
        {"tab\there\x7f", "text", "[tab\\there\\x7f] job=1 text\n"},
        {"t", "caf\xc3\xa9 ~ kept", "[t] job=1 caf\xc3\xa9 ~ kept\n"},
    };
    // Every case is written at error level with job id 1, which is why each expected line has
    // job=1.
    for (const auto& c : cases)
        zq_log_write(ZQ_LOG_ERROR, c.tag, 1, c.text);

    std::ifstream in(logPath);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    // Exactly one newline per record shows that no escaped character started a line of its own.
    EXPECT_EQ(static_cast<long>(std::size(cases)), std::count(text.begin(), text.end(), '\n')) << text;
    for (const auto& c : cases)
        EXPECT_NE(text.find(c.written), std::string::npos) << c.written << " in\n" << text;
    // No raw tab or DEL is left anywhere in the file, tags included.
    EXPECT_EQ(text.find('\t'), std::string::npos);
    EXPECT_EQ(text.find('\x7f'), std::string::npos);
    std::remove(logPath.c_str());
    ::rmdir(dir.c_str());
}

// Source file and line stay in debug lines only, wherever the caller put them.
TEST_F(SettingsFile, SourceFileAndLineAreInDebugLinesOnly)
{
    // DebugLevel 3 admits all five records below, so each shows how its text is changed.
    m_settings.set("DebugLevel", "3");
    RecordingLogSink log;
    MMDebug debug;
    debug.refreshAllParams();
    debug.Error("tag", ":%s:%d: Failed to read [%d]", "ZQMMDBHost.cpp", 75, 4);
    // The prefix is removed even with no space after it.
    debug.DebugMM(1, 0, "tag", -1, -1, ":%s:%d:Failed without a space", "a_b-c.h", 9);
    // With a request id, the bracketed id takes the place of the removed prefix.
    debug.DebugMM(1, 0, "tag", "req-1", 5, ":%s:%d: Failed in a context", "x.cpp", 1);
    // Colons later in a text are not a prefix; only a leading :name:number: is removed.
    debug.DebugMM(1, 0, "tag", -1, -1, "ratio 3:2: kept, not a file");
    // A level-3 line keeps its prefix.
    debug.DebugMM(3, 0, "tag", -1, -1, ":%s:%d: Traced", "x.cpp", 7);
    const auto lines = log.lines();
    ASSERT_EQ(5u, lines.size());
    EXPECT_EQ("Failed to read [4]", lines[0].text);
    EXPECT_EQ("Failed without a space", lines[1].text);
    EXPECT_EQ("[req-1] Failed in a context", lines[2].text);
    EXPECT_EQ("ratio 3:2: kept, not a file", lines[3].text);
    EXPECT_EQ(":x.cpp:7: Traced", lines[4].text);
}

TEST_F(SettingsFile, DebugLevelsAreRereadByRefreshAllParams)
{
    RecordingLogSink log;
    MMDebug debug;
    // With no DebugLevel set, the level reads back as 1. So the level-8 line just below is
    // dropped, while DebugLvl's line is written whatever the level is.
    debug.refreshAllParams();
    EXPECT_EQ(debug.getDebugLevel(), 1);
    debug.DebugMM(8, 0, "ZQMMDBSI_FlagDebug", -1, -1, "flags %d", 1);
    // DebugLvl takes the job id after the tag, and 77 comes back as the record's job id.
    debug.DebugLvl("tag", -1, 77, "always %s", "written");

    m_settings.set("DebugLevel", "8");
    m_settings.set("SnapDebug", "2");
    // New in-process values take effect only when refreshAllParams reads them again; after that,
    // the level-8 flag line is written.
    debug.refreshAllParams();
    debug.DebugMM(8, 0, "ZQMMDBSI_FlagDebug", -1, -1, "flags %d", 2);
    // The request id goes in brackets before the text, and 900 becomes the record's job id.
    debug.DebugMM(1, 0, "SPROV ", "req-5", 900, "Failed to start database transaction with error [%d] %s", 5, "busy");

    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "always written");
    EXPECT_EQ(lines[0].jobId, 77);
    EXPECT_EQ(lines[1].text, "flags 2");
    EXPECT_EQ(lines[2].text, "[req-5] Failed to start database transaction with error [5] busy");
    EXPECT_EQ(lines[2].jobId, 900);
    // An area debug level that is set nowhere reads as 0.
    EXPECT_EQ(debug.getAppDebugLevel("SnapDebug"), 2);
    EXPECT_EQ(debug.getAppDebugLevel("SM_DumpVolSnap_MM"), 0);
}

// A settings file that is named but cannot be used, and keys or values the
// library cannot take: one warning line each, when the file is first read.
TEST_F(SettingsFile, AWrongSettingsFileIsReportedOneWarningLineEach)
{
    // A null text stands for a settings path that names a directory. The warnings list gives, in
    // order, a part of each warning line expected.
    struct Case {
        const char* name;
        const char* text; // the file's text; null: the name is a directory
        std::vector<std::string> warnings;
    };
    // A near-miss section such as [Media Manager] or [MediaManger] warns, but [Other] and [Media]
    // pass silently. A file with a control byte gets one warning and none for its keys, as the
    // line not=a key shows.
    const Case cases[] = {
        {"good file",
         "[MediaManager]\nDebugLevel=2\nDatabaseSynchronous=normal\nSnapDebug=3\n[Other]\nAnything=x\n",
         {}},
        {"unknown key",
         "[MediaManager]\nDebugLevel=1\nDebugLevl=2\n",
         {"line 3: unknown key \"DebugLevl\" in [MediaManager]"}},
        {"a section written otherwise",
         "[Media Manager]\nDebugLevel=2\n[MediaManger]\nSnapDebug=1\n[Media]\nx=1\n",
         {"line 1: section [Media Manager] is not [MediaManager]: this library reads none of its keys",
          "line 3: section [MediaManger] is not [MediaManager]"}},
        {"no section",
         "; settings\nDebugLevel=2\nLogDirectory=/tmp\n",
         {"line 2: \"DebugLevel\" stands before any section: this library reads its settings from [MediaManager] "
          "only"}},
        {"unknown area debug level",
         "[MediaManager]\nSnapDebug=2\nMediaDebug=3\n",
         {"line 3: unknown key \"MediaDebug\" in [MediaManager]"}},
        {"values that do not parse",
         "[MediaManager]\nDebugLevel=high\nDatabaseSynchronous=fast\nDatabaseBusyTimeoutMs=-5\n",
         {"line 2: the value \"high\" of DebugLevel is not a whole number",
          "line 3: the value \"fast\" of DatabaseSynchronous is not FULL, NORMAL or OFF",
          "line 4: the value \"-5\" of DatabaseBusyTimeoutMs is not a whole number of milliseconds"}},
        {"not a file", nullptr, {"is not a regular file"}},
        {"not a text file",
         "\x7f"
         "ELF\x02\x01\x01\n[MediaManager]\nDebugLevel=2\nnot=a key\n",
         {"is not a text file (byte 0x7f at line 1); every setting keeps its default"}},
        {"a control byte further down",
         "[MediaManager]\nDebugLevel=2\nLogDirectory=/tmp\x1b[2J\n",
         {"is not a text file (byte 0x1b at line 3)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLogSink log;
        std::string dir;
        // For the directory case the path is set and reloaded directly, since write would create a
        // regular file.
        if (c.text != nullptr) {
            write(c.text);
        } else {
            dir = tempDir("settings_dir");
            ::setenv("ZQMMDB_SETTINGS", dir.c_str(), 1);
            zq::settings::reload();
        }
        std::string value;
        // One value is read so that the file has surely been read before the log is checked.
        zq::settings::get(zq::settings::kMediaManager, "DebugLevel", value);
        const auto lines = log.lines();
        ASSERT_EQ(c.warnings.size(), lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(ZQ_LOG_WARN, lines[i].level);
            EXPECT_NE(std::string::npos, lines[i].text.find(c.warnings[i])) << lines[i].text;
            // Every warning line must begin with the text Settings file.
            EXPECT_EQ(0u, lines[i].text.find("Settings file ")) << lines[i].text;
        }
        // Read once: a further read warns no more, also of a directory a
        // file came into since (its time changed, not what it is).
        log.clear();
        std::string inside;
        if (!dir.empty()) {
            inside = dir + "/settings.ini";
            std::ofstream(inside) << "[MediaManager]\n";
        }
        zq::settings::get(zq::settings::kMediaManager, "DebugLevel", value);
        // Neither a second get nor refresh reports the file again.
        zq::settings::refresh();
        EXPECT_TRUE(log.lines().empty());
        if (!dir.empty()) {
            std::remove(inside.c_str());
            ::rmdir(dir.c_str());
        }
    }
}

// The keys of the README's table of settings (each `name` in its first
// column, several where a row names several).
std::vector<std::string> readmeKeys()
{
    // If README.md cannot be opened, no keys come back, and the size check in the test fails.
    std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/README.md");
    std::vector<std::string> keys;
    std::string line;
    bool inTable = false;
    while (std::getline(in, line)) {
        // The table starts after this exact header line. Separator rows are skipped, and the first
        // row that does not start with a bar, space and backquote ends the table.
        if (line.rfind("| key | meaning | default |", 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable || line.rfind("|---", 0) == 0)
            continue;
        if (line.rfind("| `", 0) != 0)
            break;
        // For the row | `A`, `B` | m | d |, first is " `A`, `B` ". The loop then takes A from
        // between the first pair of backquotes and B from the next pair.
        const std::string first = line.substr(1, line.find('|', 1) - 1);
        for (std::size_t at = first.find('`'); at != std::string::npos; at = first.find('`', at)) {
            const std::size_t end = first.find('`', at + 1);
            keys.push_back(first.substr(at + 1, end - at - 1));
            at = end + 1;
        }
    }
    return keys;
}

// Every key the README's table names is one the library reads (no warning
// when a file sets each with a value of its kind), and the table names
// every key the library reads: the readers' list and the user's document
// cannot drift apart.
TEST_F(SettingsFile, EveryKeyTheReadmeNamesIsReadAndNoneIsMissingFromIt)
{
    std::map<std::string, std::string> wanted; // key -> a value of its kind
// ZQ_MEDIA_MANAGER_SETTINGS applies the given macro to each (name, kind) pair it lists. Here each
// pair is recorded as the name mapped to its kind spelled as text.
#define ZQ_SETTING_VALUE(name, kind) wanted[#name] = #kind;
    ZQ_MEDIA_MANAGER_SETTINGS(ZQ_SETTING_VALUE)
#undef ZQ_SETTING_VALUE
    const std::map<std::string, std::string> valueOfKind = {
        {"Number", "1"}, {"Milliseconds", "250"}, {"SyncLevel", "FULL"}, {"Text", ""}};

    const std::vector<std::string> keys = readmeKeys();
    ASSERT_GT(keys.size(), 10u) << "no table of settings found in README.md";
    std::string text = "[MediaManager]\n";
    for (const std::string& key : keys) {
        const auto kind = wanted.find(key);
        // A key the list does not name gets 1. Each known kind maps to a value that parses; for
        // Text that value is the empty string.
        text += key + "=" + (kind != wanted.end() ? valueOfKind.at(kind->second) : "1") + "\n";
    }
    RecordingLogSink log;
    write(text);
    // Any line logged while the file is loaded is a warning about some README key, and it is
    // reported as a failure.
    for (const RecordedLogLine& line : log.lines())
        ADD_FAILURE() << line.text;
    for (const std::string& key : keys) {
        std::string value;
        // Each key named by the README must be found by get after the load.
        EXPECT_TRUE(zq::settings::get(zq::settings::kMediaManager, key.c_str(), value)) << key;
    }
    // In the other direction, every setting the list names must appear in the README's table.
    for (const auto& key : wanted)
        EXPECT_NE(keys.end(), std::find(keys.begin(), keys.end(), key.first)) << key.first << " is not in README.md";
}

TEST_F(SettingsFile, AMissingSettingsFileIsReported)
{
    RecordingLogSink log;
    // The directory exists, but nothing is ever written at this path inside it.
    const std::string path = tempDir("settings_missing") + "/none.ini";
    ::setenv("ZQMMDB_SETTINGS", path.c_str(), 1);
    // reload alone reports the missing file; no value has to be read first.
    zq::settings::reload();
    const auto lines = log.lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("Settings file " + path +
                  ": named by ZQMMDB_SETTINGS but does not exist; every setting keeps its default",
              lines[0].text);
    ::rmdir(path.substr(0, path.rfind('/')).c_str());
}

TEST_F(SettingsFile, ALogDirectoryThatCannotBeWrittenIsReportedOnceAndLinesGoOn)
{
    // A directory below a regular file can never be made.
    const std::string dir = tempDir("logs_bad");
    const std::string file = dir + "/plain";
    std::ofstream(file) << "x";
    write("[MediaManager]\nLogDirectory=" + file + "/logs\n");
    RecordingLogSink log;
    // configure tries the directory, warns once and sends lines to stderr. The recording sink
    // still receives the error written after the warning.
    zq::log::configure();
    MMDebug debug;
    debug.Error("tag", "still %s", "written");
    const auto lines = log.lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(ZQ_LOG_WARN, lines[0].level);
    EXPECT_NE(std::string::npos, lines[0].text.find("Log directory " + file + "/logs cannot be written ("))
        << lines[0].text;
    EXPECT_NE(std::string::npos, lines[0].text.find("log lines go to stderr"));
    // The error itself follows the warning as the second line.
    EXPECT_EQ("still written", lines[1].text);
    std::remove(file.c_str());
    ::rmdir(dir.c_str());
}

} // namespace
