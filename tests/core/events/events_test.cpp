/*
 * Tests the event layer. Arguments streamed into an event or container with operator<< become
 * typed byte entries that own their data. Raising an event at a severity hands one record to a
 * RecordingEventSink, which the tests read back through events() and alerts(). Each raise clears
 * the pending arguments and the media agent client id, so the next raise starts empty.
 * ArgumentInfo refuses unknown type codes and null non-text values. EvMessageContainer keeps an
 * id, entities and arguments that SetMessageID, Clear and assignment change, and EvAlertEx passes
 * its filled fields to the sink on sendAlert, whose result the sink decides.
 */
#include "support/RecordingSink.h"

#include "event/EvAlertEx.h"
#include "event/EvEvent.h"
#include "event/EvMessageContainer.h"
#include "log/MMDebug.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Builds a std::string holding exactly the listed bytes, zeros included, so argument payloads can
// be compared byte for byte with EXPECT_EQ.
std::string bytes(std::initializer_list<unsigned char> b)
{
    return std::string(reinterpret_cast<const char*>(b.begin()), b.size());
}

TEST(EvEvent, IntegersArriveLittleEndianWithTheirTypeCodes)
{
    RecordingEventSink sink;
    MMDebug ev;
    // Heap-allocated so that deleting it below would leave any kept pointer dangling; the check on
    // args[2].text then passes only if the text was copied when streamed.
    char* shortLived = new char[8];
    std::strcpy(shortLived, "MA01");
    // Four arguments of three kinds: 0x01020304 is stored as bytes 04 03 02 01 with type code 5,
    // the 64-bit constant as its eight bytes reversed with code 10, the text with code 11, and -2
    // again with code 5, readable through i32.
    ev << 0x01020304 << 0x0102030405060708ULL << shortLived << -2;
    delete[] shortLived; // the event keeps its own copy
    ev.setMAClientId(17);
    // The one recorded event carries this id, the number 4242, the client id set just before, and
    // the four arguments in streaming order.
    ev.InfoEvent(0x20000189, 4242, 0);

    auto events = sink.events();
    ASSERT_EQ(events.size(), 1u);
    const RecordedEvent& e = events[0];
    EXPECT_EQ(e.eventId, 0x20000189);
    EXPECT_EQ(e.severity, EvSeverity::Info);
    EXPECT_EQ(e.number, 4242);
    EXPECT_EQ(e.maClientId, 17);
    ASSERT_EQ(e.args.size(), 4u);
    EXPECT_EQ(e.args[0].type, 5);
    EXPECT_EQ(e.args[0].bytes, bytes({0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(e.args[1].type, 10);
    EXPECT_EQ(e.args[1].bytes, bytes({0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(e.args[2].type, 11);
    EXPECT_EQ(e.args[2].text, "MA01");
    EXPECT_EQ(e.args[3].type, 5);
    EXPECT_EQ(e.args[3].i32, -2);
}

TEST(EvEvent, SinkRecordsEventsInOrderAndEachRaiseStartsAfresh)
{
    RecordingEventSink sink;
    EvEvent ev;
    ev.setMAClientId(5);
    ev << "first";
    // This raise consumes "first" and the client id 5; the checks on events[1] show neither
    // survives into the next raise.
    ev.CriticalEvent(0x20000001, 0, 0);
    ev << 7;
    ev.MajorEvent(0x2000021c, 0, 0);
    // Nothing was streamed since MajorEvent, so this record has no arguments, and
    // pendingArguments() is empty afterwards too.
    ev.InfoEvent(0x200000c3, 99, 0);

    auto events = sink.events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].eventId, 0x20000001);
    EXPECT_EQ(events[0].severity, EvSeverity::Critical);
    EXPECT_EQ(events[0].maClientId, 5);
    ASSERT_EQ(events[0].args.size(), 1u);
    EXPECT_EQ(events[0].args[0].text, "first");

    EXPECT_EQ(events[1].eventId, 0x2000021c);
    EXPECT_EQ(events[1].severity, EvSeverity::Major);
    EXPECT_EQ(events[1].maClientId, 0);
    ASSERT_EQ(events[1].args.size(), 1u);
    EXPECT_EQ(events[1].args[0].i32, 7);

    EXPECT_EQ(events[2].severity, EvSeverity::Info);
    EXPECT_EQ(events[2].number, 99);
    EXPECT_TRUE(events[2].args.empty());
    EXPECT_TRUE(ev.pendingArguments().empty());
}

TEST(ArgumentInfo, CopiesArgumentsAndRefusesUnknownTypes)
{
    ArgumentInfo args;
    int v = 0x11223344;
    std::string text = "volume";
    // The text is copied at once and the integer by value, so changing both below leaves the
    // stored entries as they were.
    args << text.c_str() << v;
    text = "changed";
    v = 0;
    // Type code 6 is not accepted, so the call returns -1 and adds nothing; a null pointer for an
    // integer is refused in the same way.
    EXPECT_EQ(args.AddArgument(&v, 6), -1);
    EXPECT_EQ(args.AddArgument(nullptr, EV_ARG_INT32), -1);
    EXPECT_EQ(args.AddArgument(nullptr, EV_ARG_TEXT), 0); // a null text is an empty one
    // Three entries: the text, the integer and the null text; the two refused calls added none.
    ASSERT_EQ(args.size(), 3u);
    EXPECT_STREQ(args[0].text(), "volume");
    EXPECT_EQ(args[1].type, EV_ARG_INT32);
    EXPECT_EQ(args[1].int32Native(), 0x11223344); // as it lay in memory
    EXPECT_STREQ(args[2].text(), "");
}

// A container with a media agent, a message id and two arguments.
EvMessageContainer filled(int maId, int msgId, const char* text, int number)
{
    EvMessageContainer c;
    c.setMAClientId(maId);
    // true drops any earlier arguments before the two below are streamed; a fresh container has
    // none.
    c.SetMessageID(msgId, true);
    c << text << number;
    return c;
}

TEST(EvMessageContainer, SetMessageIdDropsOnlyTheArgumentsWhenAsked)
{
    EvMessageContainer c = filled(12, 0x2000019c, "lib", 3);

    // false changes only the id, so both arguments stay.
    c.SetMessageID(0x2000019d, false);
    EXPECT_EQ(c.getMessageID(), 0x2000019d);
    EXPECT_EQ(c.getArguments().size(), 2u);

    // true drops the arguments but keeps the entities, as the m_maClientId check shows.
    c.SetMessageID(0x2000019e, true);
    EXPECT_EQ(c.getMessageID(), 0x2000019e);
    EXPECT_TRUE(c.getArguments().empty());
    EXPECT_EQ(c.getEntities().m_maClientId, 12);

    // Clear resets the message id, the second id, the client id and the arguments.
    c.Clear();
    EXPECT_EQ(c.getMessageID(), 0);
    EXPECT_EQ(c.getSecondId(), 0);
    EXPECT_EQ(c.getEntities().m_maClientId, 0);
    EXPECT_TRUE(c.getArguments().empty());
}

TEST(EvMessageContainer, AssignmentLeavesExactlyTheSourceAndSelfAssignmentKeepsAll)
{
    EvMessageContainer target = filled(1, 0x100, "old1", 1);
    // A third argument makes the target longer than the source; after assignment exactly the
    // source's two remain, with no old entry trailing.
    target << "old3";
    const EvMessageContainer source = filled(2, 0x200, "new", 42);

    target = source;
    EXPECT_EQ(target.getMessageID(), 0x200);
    EXPECT_EQ(target.getSecondId(), source.getSecondId());
    EXPECT_EQ(target.getEntities().m_maClientId, 2);
    ASSERT_EQ(target.getArguments().size(), 2u);
    EXPECT_STREQ(target.getArguments()[0].text(), "new");
    EXPECT_EQ(target.getArguments()[1].int32Native(), 42);

    EvMessageContainer& alias = target;
    // Self-assignment through a reference must not drop the arguments it is about to copy.
    target = alias;
    EXPECT_EQ(target.getMessageID(), 0x200);
    EXPECT_EQ(target.getEntities().m_maClientId, 2);
    ASSERT_EQ(target.getArguments().size(), 2u);
    EXPECT_STREQ(target.getArguments()[0].text(), "new");
}

TEST(EvAlertEx, SendHandsTheFilledRecordToTheSink)
{
    RecordingEventSink sink;
    EvAlertEx alert;
    EXPECT_EQ(alert.getMediaAgentClientId(), 0);
    EXPECT_TRUE(alert.getFoldersList().empty());

    // A null name comes back in the recorded alert as an empty text.
    alert.setMediaAgentId(31, nullptr);
    alert.setOtherLibId(0x100000001ULL);
    alert.setDescription("<info/>");
    alert.SetConditionCleared(true);
    alert.setFreeSpaceList({10});
    alert.setThresholdsList({20});
    alert.setFoldersList({"/idx"});
    // The sink reports success unless told otherwise; the first alert records type 84 and every
    // field set above.
    EXPECT_TRUE(alert.sendAlert(13, 84, 0));
    // From here the sink answers false, and sendAlert hands that result back to the caller.
    sink.setAlertResult(false);
    alert.setCondition(1013);
    // The second alert carries code 3032 and the condition set just before; the first alert's
    // condition stayed 0 because none had been set then.
    EXPECT_FALSE(alert.sendAlert(13, 18, 3032));

    auto alerts = sink.alerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].type, 84);
    EXPECT_EQ(alerts[0].mediaAgentClientId, 31);
    EXPECT_EQ(alerts[0].mediaAgentName, "");
    EXPECT_EQ(alerts[0].otherLibId, 0x100000001ULL);
    EXPECT_EQ(alerts[0].description, "<info/>");
    EXPECT_TRUE(alerts[0].conditionCleared);
    EXPECT_EQ(alerts[0].foldersList, std::vector<std::string> {"/idx"});
    EXPECT_EQ(alerts[0].condition, 0);
    EXPECT_EQ(alerts[1].code, 3032);
    EXPECT_EQ(alerts[1].condition, 1013);
}

} // namespace
