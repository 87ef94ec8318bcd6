// Recording sinks for tests: install one on the stack, run the code, then
// look at what was raised or logged. The destructor puts the previous sink
// back.
#pragma once

#include "event/EvSink.h"
#include "log/ZqLog.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// One argument as the event layer received it.
struct RecordedArg {
    int type = 0;          // 5 int32, 10 uint64, 11 text
    std::string bytes;     // the bytes handed over
    std::int32_t i32 = 0;  // type 5, read as little-endian
    std::uint64_t u64 = 0; // type 10, read as little-endian
    std::string text;      // type 11
};

struct RecordedEvent {
    int eventId = 0;
    EvSeverity severity = EvSeverity::Info;
    long long number = 0;
    int reserved = 0;
    int maClientId = 0;
    std::vector<RecordedArg> args;
};

struct RecordedAlert {
    int group = 0, type = 0, code = 0;
    long long mediaAgentClientId = 0;
    std::string mediaAgentName;
    long long condition = 0;
    unsigned long long otherLibId = 0;
    std::string description;
    bool conditionCleared = false;
    std::vector<int> freeSpaceList;
    std::vector<int> thresholdsList;
    std::vector<std::string> foldersList;
};

class RecordingEventSink : public EvSink {
public:
    RecordingEventSink();
    ~RecordingEventSink() override;
    RecordingEventSink(const RecordingEventSink&) = delete;
    RecordingEventSink& operator=(const RecordingEventSink&) = delete;

    void onEvent(const EvRaisedEvent& event) override;
    bool onAlert(const EvAlertEx& alert, int group, int type, int code) override;

    // What sendAlert answers from now on (true by default).
    void setAlertResult(bool sent) { m_alertResult = sent; }

    std::vector<RecordedEvent> events() const;
    std::vector<RecordedAlert> alerts() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<RecordedEvent> m_events;
    std::vector<RecordedAlert> m_alerts;
    bool m_alertResult = true;
    EvSink* m_previous;
};

struct RecordedLogLine {
    int level = 0;
    std::string tag;
    long long jobId = 0;
    std::string text;
};

class RecordingLogSink : public zq::log::LogSink {
public:
    RecordingLogSink();
    ~RecordingLogSink() override;
    RecordingLogSink(const RecordingLogSink&) = delete;
    RecordingLogSink& operator=(const RecordingLogSink&) = delete;

    void write(int level, const char* tag, long long jobId, const char* text) override;

    std::vector<RecordedLogLine> lines() const;
    // True when some line's text contains the fragment.
    bool contains(const std::string& fragment) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<RecordedLogLine> m_lines;
    zq::log::LogSink* m_previous;
};
