/// @file
/// Job client: what a service tells the job manager about one of its jobs
/// (the media agent the job uses, why the job waits).
///
/// The job manager is another process; nothing here talks to it. Each request
/// a client makes is handed to the installed job manager link: by default a
/// log line (and every request taken); a program installs a link of its own
/// with zqSetJobManagerLink, tests a recording one.
#pragma once

#include "event/ArgumentInfo.h"
#include "event/EvEvent.h"

#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

///@{
/// Kinds of a pending-cause request; the values are the job manager's.
enum EvMessageType : int {};
enum JMGUIAlertColorLevel : int {};
enum JMPendingCauseFlags : int {};
///@}

/// One request of a job client to the job manager.
struct ZQJobManagerRequest {
    /// What the request asks.
    enum class Kind {
        Init,          ///< ZQJobClient::init.
        SetMediaAgent, ///< ZQJobClient::setMediaAgent.
        PendingCause   ///< ZQJobClient::setPendingCauseAndCriticalEvent.
    };

    Kind kind = Kind::Init;     ///< What the request asks.
    std::string hubHost;        ///< Central server the client connects to.
    long long jobId = 0;        ///< The client's job.
    int platformType = 0;       ///< The client's platform type (1: media management).
    std::string mediaAgentName; ///< SetMediaAgent: the media agent (null given: empty).
    ///@{
    /// PendingCause: the message id, the values as given, and the message's
    /// arguments in order (integers as little-endian bytes); 0 or empty in
    /// other requests.
    int messageId = 0;
    int number = 0;
    bool flag1 = false;
    int messageType = 0;
    bool flag2 = false;
    int colorLevel = 0;
    int causeFlags = 0;
    unsigned int extra1 = 0;
    unsigned int extra2 = 0;
    ArgumentInfo args;
    ///@}
};

/// Where job client requests go.
class ZQJobManagerLink {
public:
    virtual ~ZQJobManagerLink() = default;
    /// Delivers one request. For Init the answer is whether the client is
    /// ready; for the others whether the request was taken. A link may throw
    /// (a connection that broke down); the client lets the exception through.
    virtual bool deliver(const ZQJobManagerRequest& request) = 0;
};

/// Installs a link (null restores the default) and returns the previous one.
/// The caller keeps the link alive while it is installed.
ZQJobManagerLink* zqSetJobManagerLink(ZQJobManagerLink* link);

/// A job client for one job. Arguments of the next pending cause are added
/// with the EvEvent argument operators (text: type 11; int: type 5).
class ZQJobClient : public EvEvent {
public:
    ZQJobClient();
    ~ZQJobClient() override;
    ZQJobClient(const ZQJobClient&) = delete;
    ZQJobClient& operator=(const ZQJobClient&) = delete;

    /// Connects the client to the job manager of hubHost for job jobId
    /// (platform type: 1 media management). True when the client is ready:
    /// a host name and a job id above 0 are needed, and the job manager must
    /// accept the client.
    bool init(const char* hubHost, long long jobId, int platformType);
    /// Tells the job manager the media agent that the job uses. 0, or -1 when
    /// the client is not ready or the request was not taken.
    int setMediaAgent(const char* mediaAgentName);
    /// Hands the link a PendingCause request: message messageId, the values
    /// as given, and the arguments added so far (which stay added). 0, or -1
    /// as above.
    int setPendingCauseAndCriticalEvent(int messageId, int number, bool flag1, EvMessageType messageType, bool flag2,
                                        JMGUIAlertColorLevel colorLevel, JMPendingCauseFlags causeFlags,
                                        unsigned int extra1, unsigned int extra2);

    /// Whether the last init made the client ready.
    bool isReady() const { return m_ready; }

private:
    std::string m_hubHost;
    long long m_jobId = 0;
    int m_platformType = 0;
    bool m_ready = false;
};

ZQMMDB_API_END
