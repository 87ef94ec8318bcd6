// Recording job manager link for tests: install one on the stack, run the
// code, then look at what job clients sent. The destructor puts the previous
// link back.
#pragma once

#include "services/ZQJobClient.h"

#include <mutex>
#include <vector>

class RecordingJobManager : public ZQJobManagerLink {
public:
    RecordingJobManager();
    ~RecordingJobManager() override;
    RecordingJobManager(const RecordingJobManager&) = delete;
    RecordingJobManager& operator=(const RecordingJobManager&) = delete;

    bool deliver(const ZQJobManagerRequest& request) override;

    // What init answers from now on (true by default).
    void setInitResult(bool ready) { m_initResult = ready; }
    // Makes every init throw (a connection that breaks down).
    void setThrowOnInit(bool yes) { m_throwOnInit = yes; }

    std::vector<ZQJobManagerRequest> requests() const;
    std::vector<ZQJobManagerRequest> requestsOf(ZQJobManagerRequest::Kind kind) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<ZQJobManagerRequest> m_requests;
    bool m_initResult = true;
    bool m_throwOnInit = false;
    ZQJobManagerLink* m_previous;
};
