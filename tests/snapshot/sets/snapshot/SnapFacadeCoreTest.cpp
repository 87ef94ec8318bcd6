// Snapshot facade core: loggers, lock settings, the first-error-wins record
// of a failure in a set and the facade, settings switches, text helpers.
#include "support/RecordingSink.h"
#include "support/TestSettings.h"

#include "facades/ZQMMDBSnapInfo.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Looks the text up through SMVolSnapInfo's own table, so the expectations below follow whatever
// that table holds instead of restating its sentences.
std::string textOf(int code)
{
    std::string text;
    SMVolSnapInfo::getErrStringForErrCode(code, text);
    return text;
}

TEST(SnapFacadeCore, LoggerIsTheCallersWhenGivenAndOutlivesTheFacade)
{
    MMDebug callers;
    {
        // A given logger is borrowed: the facade hands out that very pointer. The second argument
        // set to true is what makes lockEnabled report true.
        ZQMMDBSnapInfo borrowed(&callers, true);
        EXPECT_EQ(&callers, ZQSnapInfoAccess::debug(borrowed));
        EXPECT_TRUE(ZQSnapInfoAccess::lockEnabled(borrowed));
    }
    // Runs after the borrowing facade has been destroyed, which works only because the facade did
    // not delete the logger it was lent.
    callers.DebugMM(3, 0, "after", -1, -1, "still usable"); // not destroyed with the facade

    // Passing nullptr, like the default constructor, makes the facade use a logger of its own, and
    // the two facades here each get a distinct one.
    ZQMMDBSnapInfo ownNull(nullptr, false);
    ZQMMDBSnapInfo own;
    EXPECT_NE(nullptr, ZQSnapInfoAccess::debug(ownNull));
    EXPECT_NE(&callers, ZQSnapInfoAccess::debug(ownNull));
    EXPECT_NE(ZQSnapInfoAccess::debug(ownNull), ZQSnapInfoAccess::debug(own));
    EXPECT_FALSE(ZQSnapInfoAccess::lockEnabled(own));
}

TEST(SnapFacadeCore, LockSettings)
{
    // interval is the expected reset interval: the "2" case gives 120,000,000 for 2 minutes, so
    // 60,000,000 per minute, which makes the default of 900,000,000 equal to 15 minutes. warning
    // is in seconds, with 120 as the default.
    struct Case {
        const char *resetMinutes, *warnSeconds;
        std::uint64_t interval;
        std::int64_t warning;
        bool warned;
    } cases[] = {{nullptr, nullptr, 900000000ULL, 120, false},
                 {"0", "0", 900000000ULL, 120, false},
                 {"2", "30", 120000000ULL, 30, false},
                 {"junk", "junk", 900000000ULL, 120, false},
                 // No interval: the default, with a warning (taken as they
                 // stand they would wrap round to a huge or an arbitrary one).
                 {"-5", "30", 900000000ULL, 30, true},
                 {"400000000000", "30", 900000000ULL, 30, true}};
    // Zero, missing and unparsable values fall back without the log line. Only the negative and
    // the oversized minute counts log it, and their 30 seconds are still taken. The oversized
    // count at 60,000,000 per minute would be 2.4e19, beyond the 64-bit unsigned maximum of about
    // 1.8e19.
    for (const Case& c : cases) {
        ScopedTestSettings settings;
        // A nullptr value leaves the setting unset, which the failure message reports as
        // "missing".
        settings.set("nSnapLockStatResetIntervalInMinute", c.resetMinutes);
        settings.set("nSnapLockWarningTimeInSecond", c.warnSeconds);
        // The sink and both settings are in place before the facade is built and queried, so
        // whatever reads the settings and warns does so into this sink.
        RecordingLogSink log;
        ZQMMDBSnapInfo facade;
        EXPECT_EQ(c.interval, facade.getSnapLockStatResetInterval());
        EXPECT_EQ(c.warning, facade.getSnapLockWarningTime());
        EXPECT_EQ(c.warned, log.contains("is not a usable number of minutes"))
            << (c.resetMinutes != nullptr ? c.resetMinutes : "missing");
    }
}

TEST(SnapFacadeCore, FirstErrorWinsInSetAndFacade)
{
    // Each case holds the facade's and the set's error state before one setStatusAndError call
    // with code, and what both must hold afterwards. In "facade first" the facade already holds 5,
    // so the set's empty code also takes 5 with textOf(5), while the set's status of 0 takes the
    // call's 9. In "both differ" each keeps its own code, the status of 3 stays, and each empty
    // text gets its own code's text.
    struct Case {
        const char* what;
        int facadeCode;
        const char* facadeText;
        int setCode, setStatus;
        const char* setText;
        int code;
        int wantFacade, wantSet, wantStatus;
        std::string wantFacadeText, wantSetText;
    };
    const std::vector<Case> cases = {
        {"clean", 0, "", 0, 0, "", 60257, 60257, 60257, 60257, textOf(60257), textOf(60257)},
        {"facade first", 5, "", 0, 0, "", 9, 5, 5, 9, textOf(5), textOf(5)},
        {"set first, its text kept", 0, "", 7, 0, "set says so", 60264, 7, 7, 60264, textOf(7), "set says so"},
        {"both differ, texts empty", 4, "", 6, 3, "", 60264, 4, 6, 3, textOf(4), textOf(6)},
        {"facade text kept", 0, "facade says so", 0, 0, "", 60265, 60265, 60265, 60265, "facade says so",
         "facade says so"},
        {"no status from 0", 0, "", 0, 0, "", 0, 0, 0, 0, textOf(0), textOf(0)},
        {"no status from below 0", 0, "", 0, 0, "", -3, -3, -3, 0, textOf(-3), textOf(-3)},
    };
    // In these cases a status is written only from a code above 0. So -3 reaches both error codes
    // but leaves the status at 0.
    for (const Case& c : cases) {
        ZQMMDBSnapInfo facade;
        facade.setErrorCode(c.facadeCode);
        facade.setErrorString(c.facadeText);
        SMVolSnapInfo set;
        set.setErrorCode(c.setCode);
        set.setStatus(c.setStatus);
        set.setErrorString(c.setText);
        facade.setStatusAndError(&set, c.code);
        EXPECT_EQ(c.wantFacade, facade.getErrorCode()) << c.what;
        EXPECT_EQ(c.wantSet, set.getErrorCode()) << c.what;
        EXPECT_EQ(c.wantStatus, set.getStatus()) << c.what;
        EXPECT_EQ(c.wantFacadeText, facade.m_errorString) << c.what;
        EXPECT_EQ(c.wantSetText, set.getErrorString()) << c.what;

        // A later success or failure never replaces the first error.
        facade.setStatusAndError(&set, 60258);
        // The second call with 60258 replaces a facade code only when it was 0. So "no status from
        // 0" ends with 60258, while "no status from below 0" keeps -3. A status is replaced only
        // when it was not above 0.
        EXPECT_EQ(c.wantFacade == 0 ? 60258 : c.wantFacade, facade.getErrorCode()) << c.what;
        EXPECT_EQ(c.wantStatus > 0 ? c.wantStatus : 60258, set.getStatus()) << c.what;
    }
    ZQMMDBSnapInfo facade;
    // Without a set the call leaves even the facade's own code at 0.
    facade.setStatusAndError(nullptr, 5); // no set: nothing happens
    EXPECT_EQ(0, facade.getErrorCode());
}

TEST(SnapFacadeCore, ValidationVerdictReachesEveryVolume)
{
    ZQMMDBSnapInfo facade;
    SMVolSnapInfo set;
    set.addVolume(SMVolumeInfo());
    set.addVolume(SMVolumeInfo());
    // The validation variant writes the code into the error code and the status of every volume in
    // the set.
    facade.setStatusAndErrorForValidation(&set, 60277);
    for (auto it = set.volumeListBegin(); it != set.volumeListEnd(); ++it) {
        EXPECT_EQ(60277, it->getErrorCode());
        EXPECT_EQ(60277, it->getStatus());
    }
}

// Each failure composes its own text once: the code's text (or the first
// text given after the code), then its cause; what an earlier step or call
// left is replaced, never added to.
TEST(SnapFacadeCore, EachFailureBeginsItsOwnText)
{
    ZQMMDBSnapInfo facade;
    // This text is dropped by the next line: setting a code with its text starts the text over.
    facade.setErrorString("first. ");
    facade.setErrCodeAndErrStringForCode(60264);
    EXPECT_EQ(60264, facade.getErrorCode());
    EXPECT_EQ(textOf(60264), std::string(facade.m_errorString));
    // Texts given after that are appended in order, giving the code's text, then ": ", then the
    // cause.
    facade.setErrorString(": ");
    facade.setErrorString("the cause");
    EXPECT_EQ(textOf(60264) + ": the cause", std::string(facade.m_errorString));
    // 60264 has a fixed sentence. A code with no entry gets a generic sentence that carries its
    // number.
    EXPECT_EQ("Failed to add or update the records: the volume-snapshot set, or the storage provisioning messages.",
              textOf(60264));
    EXPECT_EQ("Snapshot operation failed with error 12345678.", textOf(12345678));

    // The same failure twice, then another one: each leaves its text once.
    for (int i = 0; i < 2; ++i) {
        // Each round sets code 290 and then a text. That text replaces everything before it,
        // including the previous round's identical text, so nothing doubles.
        facade.setErrorCode(290);
        facade.setErrorString("database is locked");
        EXPECT_EQ("database is locked", std::string(facade.m_errorString));
    }
    facade.setErrCodeAndErrStringForCode(60264);
    EXPECT_EQ(textOf(60264), std::string(facade.m_errorString));
    // A code set after the step that failed wrote its text keeps that text.
    facade.setErrorCode(261);
    EXPECT_EQ(textOf(60264), std::string(facade.m_errorString));
    facade.setErrorString(nullptr);
    EXPECT_EQ(textOf(60264), std::string(facade.m_errorString));
}

TEST(SnapFacadeCore, SettingsSwitchesAreReadEachCall)
{
    // The settings are changed after the facade exists, so each result shows the switch being read
    // during the call.
    ScopedTestSettings settings;
    ZQMMDBSnapInfo facade;
    const char* names[] = {"nSnapDbOptimizationEnabled", "nSnapGetTransEnabled", "nSnapGetReadUncommitted",
                           "nSnapDisableNewSnapPruning"};
    for (int i = 0; i < 4; ++i) {
        // Options 0 to 3 correspond, in order, to the four setting names above.
        const MMSMRegKeyOpt option = static_cast<MMSMRegKeyOpt>(i);
        EXPECT_FALSE(facade.isDBOptimizationEnabled(option)) << names[i];
        settings.set(names[i], "1");
        EXPECT_TRUE(facade.isDBOptimizationEnabled(option)) << names[i];
        settings.set(names[i], "0");
        EXPECT_FALSE(facade.isDBOptimizationEnabled(option)) << names[i];
        // Each switch is left on before moving to the next. The next option still starts out
        // false, so every option reads only its own name.
        settings.set(names[i], "1");
    }
    // Values outside 0..3 report false even though all four switches are now on.
    EXPECT_FALSE(facade.isDBOptimizationEnabled(static_cast<MMSMRegKeyOpt>(4)));
    EXPECT_FALSE(facade.isDBOptimizationEnabled(static_cast<MMSMRegKeyOpt>(-1)));
}

TEST(SnapFacadeCore, InputXmlKindsAreChecked)
{
    RecordingLogSink log;
    ZQMMDBSnapInfo facade;
    SMVolSnapInfo set;
    std::string text = "as it was";
    // Kinds 0 and 6 are accepted with 0, leaving the text as it was and logging nothing. Kind 7 is
    // refused with -1 and logged with its number, and the text is again untouched.
    EXPECT_EQ(0, facade.buildInputXmlString(set, static_cast<MMSMVSXmlType>(0), text));
    EXPECT_EQ(0, facade.buildInputXmlString(set, static_cast<MMSMVSXmlType>(6), text));
    EXPECT_EQ("as it was", text);
    EXPECT_FALSE(log.contains("Invalid Xml Type"));
    EXPECT_EQ(-1, facade.buildInputXmlString(set, static_cast<MMSMVSXmlType>(7), text));
    EXPECT_TRUE(log.contains("Invalid Xml Type [7] received"));
    EXPECT_EQ("as it was", text);
}

TEST(SnapFacadeCore, VendorNamesHandedOutAsCallersKnowThem)
{
    const auto& names = ZQMMDBSnapInfo::m_umapNewVendorToOldVendor;
    // Exactly two entries, each keyed by the new vendor name and giving the old one.
    EXPECT_EQ(2u, names.size());
    EXPECT_EQ("EMC VNX / Celerra", names.at("Dell EMC VNX / Celerra"));
    EXPECT_EQ("EMC Unity", names.at("Dell EMC Unity"));
}

TEST(SnapTextHelpers, SplitAndMerge)
{
    struct Case {
        const char *text, *delim;
        std::vector<std::string> pieces;
    } cases[] = {
        {"1:2||3:4||", "||", {"1:2", "3:4", ""}},
        {"1:2", "||", {"1:2"}},
        {"", "||", {""}},
        {"a|||b", "||", {"a", "|b"}},
        {"|x||y|", "|", {"", "x", "", "y", ""}},
        {"abc", "", {"abc"}},
    };
    // Pieces are cut left to right, so in "a|||b" the first two bars form the delimiter and the
    // third stays with "b". A delimiter at either end yields an empty piece there. Empty text
    // yields one empty piece, and an empty delimiter yields the text whole.
    for (const Case& c : cases) {
        std::vector<std::string> pieces;
        splitByDelim(c.text, c.delim, pieces);
        EXPECT_EQ(c.pieces, pieces) << c.text << " on " << c.delim;
    }
    // splitByDelim appends to what the vector already holds rather than clearing it.
    std::vector<std::string> kept = {"k1", "k2"};
    splitByDelim("5|6", "|", kept);
    EXPECT_EQ((std::vector<std::string> {"k1", "k2", "5", "6"}), kept);

    // An empty list leaves the output as it was. Any other list replaces it, with the delimiter
    // only between pieces.
    std::string out = "unchanged";
    mergeWithDelim({}, "|", out);
    EXPECT_EQ("unchanged", out);
    mergeWithDelim({"7"}, "|", out);
    EXPECT_EQ("7", out);
    mergeWithDelim({"5", "6", "7"}, "|", out);
    EXPECT_EQ("5|6|7", out);
}

TEST(SnapTextHelpers, EntitiesAreUndoneOnce)
{
    // Each entity is undone a single time, so "&amp;lt;" becomes "&lt;" and not "<".
    std::string text = "&lt;a&gt; &amp;lt; &quot;q&quot; &apos;";
    unEscapeMetaData(text);
    EXPECT_EQ("<a> &lt; \"q\" '", text);
}

TEST(SnapTextHelpers, VolumeMetaDataPredicate)
{
    // Only the last entry matches. The first has the right id and type but ref type 2; the second
    // has ref type 1 but metadata type 86.
    std::vector<SMMetaDataInfo> entries(3);
    entries[0].setRefType(2);
    entries[0].setRefId(12);
    entries[0].setMetaDataType(87);
    entries[1].setRefType(1);
    entries[1].setRefId(12);
    entries[1].setMetaDataType(86);
    entries[2].setRefType(1);
    entries[2].setRefId(12);
    entries[2].setMetaDataType(87);
    const auto found = std::find_if(entries.begin(), entries.end(), isMetaVolumeType(12, 87));
    EXPECT_EQ(2, found - entries.begin());
    EXPECT_FALSE(isMetaVolumeType(12, 87)(entries[0]));
}

} // namespace
