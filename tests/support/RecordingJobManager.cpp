/*
 * Stands in for the job manager link and records every request it is given. The constructor
 * installs it and keeps the link it replaced, and the destructor puts that link back, so nested
 * instances must be destroyed in reverse order of creation. Requests are stored and copied out
 * under one mutex.
 */
#include "support/RecordingJobManager.h"

#include <stdexcept>

RecordingJobManager::RecordingJobManager() : m_previous(zqSetJobManagerLink(this)) { }

RecordingJobManager::~RecordingJobManager() { zqSetJobManagerLink(m_previous); }

bool RecordingJobManager::deliver(const ZQJobManagerRequest& request)
{
    // An Init with m_throwOnInit set throws before it is recorded, so it never appears in
    // requests().
    if (request.kind == ZQJobManagerRequest::Kind::Init && m_throwOnInit)
        throw std::runtime_error("the job manager cannot be reached");
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(request);
    return request.kind == ZQJobManagerRequest::Kind::Init ? m_initResult : true;
}

std::vector<ZQJobManagerRequest> RecordingJobManager::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::vector<ZQJobManagerRequest> RecordingJobManager::requestsOf(ZQJobManagerRequest::Kind kind) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<ZQJobManagerRequest> out;
    for (const ZQJobManagerRequest& r : m_requests)
        if (r.kind == kind)
            out.push_back(r);
    return out;
}

void RecordingJobManager::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}
