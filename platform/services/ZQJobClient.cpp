/*
 * Turns job client calls into ZQJobManagerRequest values and hands each one to the current link.
 * That link is the installed one if set, otherwise a built-in logging link that accepts
 * everything. init records the host, job and platform type, and sets readiness from the link's
 * answer. The other calls refuse with -1 until the client is ready, and each request carries the
 * stored host, job and platform type.
 */
#include "services/ZQJobClient.h"

#include "log/ZqLog.h"

#include <atomic>
#include <cstdio>

namespace {

// The default link: each request becomes a log line; a client with a host
// and a job id is ready.
class LoggingJobManagerLink : public ZQJobManagerLink {
public:
    bool deliver(const ZQJobManagerRequest& r) override
    {
        // snprintf truncates at 511 characters, so a long host or agent name shortens the log line
        // instead of overflowing it.
        char line[512];
        switch (r.kind) {
        case ZQJobManagerRequest::Kind::Init:
            std::snprintf(line, sizeof line, "job client of job %lld connects to the job manager of %s", r.jobId,
                          r.hubHost.c_str());
            break;
        case ZQJobManagerRequest::Kind::SetMediaAgent:
            std::snprintf(line, sizeof line, "job %lld uses media agent %s", r.jobId, r.mediaAgentName.c_str());
            break;
        case ZQJobManagerRequest::Kind::PendingCause:
            std::snprintf(line, sizeof line, "job %lld pending: message 0x%x with %zu arguments", r.jobId,
                          static_cast<unsigned>(r.messageId), r.args.size());
            break;
        }
        // This always answers true, so with the default link every ready client stays ready and
        // every request is taken.
        zq::log::writef(3, "JOBCLNT ", r.jobId, "%s", line);
        return true;
    }
};

LoggingJobManagerLink g_defaultLink;
// Null means the default link. The swap and the load are each atomic.
std::atomic<ZQJobManagerLink*> g_link {nullptr};

ZQJobManagerLink& currentLink()
{
    ZQJobManagerLink* link = g_link.load();
    return link ? *link : g_defaultLink;
}

} // namespace

ZQJobManagerLink* zqSetJobManagerLink(ZQJobManagerLink* link) { return g_link.exchange(link); }

ZQJobClient::ZQJobClient() = default;
ZQJobClient::~ZQJobClient() = default;

bool ZQJobClient::init(const char* hubHost, long long jobId, int platformType)
{
    // Readiness is cleared first, so a refused or failed init leaves the client not ready even if
    // an earlier one succeeded.
    m_ready = false;
    m_hubHost = hubHost ? hubHost : "";
    m_jobId = jobId;
    m_platformType = platformType;
    if (m_hubHost.empty() || jobId <= 0)
        return false;
    ZQJobManagerRequest r;
    r.kind = ZQJobManagerRequest::Kind::Init;
    r.hubHost = m_hubHost;
    r.jobId = jobId;
    r.platformType = platformType;
    m_ready = currentLink().deliver(r);
    return m_ready;
}

int ZQJobClient::setMediaAgent(const char* mediaAgentName)
{
    if (!m_ready)
        return -1;
    ZQJobManagerRequest r;
    r.kind = ZQJobManagerRequest::Kind::SetMediaAgent;
    r.hubHost = m_hubHost;
    r.jobId = m_jobId;
    r.platformType = m_platformType;
    r.mediaAgentName = mediaAgentName ? mediaAgentName : "";
    return currentLink().deliver(r) ? 0 : -1;
}

int ZQJobClient::setPendingCauseAndCriticalEvent(int messageId, int number, bool flag1, EvMessageType messageType,
                                                 bool flag2, JMGUIAlertColorLevel colorLevel,
                                                 JMPendingCauseFlags causeFlags, unsigned int extra1,
                                                 unsigned int extra2)
{
    if (!m_ready)
        return -1;
    ZQJobManagerRequest r;
    r.kind = ZQJobManagerRequest::Kind::PendingCause;
    r.hubHost = m_hubHost;
    r.jobId = m_jobId;
    r.platformType = m_platformType;
    r.messageId = messageId;
    r.number = number;
    r.flag1 = flag1;
    r.messageType = static_cast<int>(messageType);
    r.flag2 = flag2;
    r.colorLevel = static_cast<int>(colorLevel);
    r.causeFlags = static_cast<int>(causeFlags);
    r.extra1 = extra1;
    r.extra2 = extra2;
    // The arguments added so far travel with the request; nothing here clears them.
    r.args = pendingArguments();
    return currentLink().deliver(r) ? 0 : -1;
}
