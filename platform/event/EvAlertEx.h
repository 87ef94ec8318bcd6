// Alert record. The setters fill it; sendAlert hands it to the sink
// (event/EvSink.h) and answers whether it was sent. The record keeps its
// fields after sending, so one record can be reused for several alerts.
#pragma once

#include <string>
#include <vector>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class EvAlertEx {
public:
    EvAlertEx() { Clear(); }

    // Every number and flag 0, every text and list empty.
    void Clear();

    void SetMediaAgentClientId(long long clientId) { m_mediaAgentClientId = clientId; }
    void setMediaAgentName(const char* name) { m_mediaAgentName = name ? name : ""; }
    // Client id and name together; a null name stores an empty text.
    void setMediaAgentId(long long clientId, const char* name)
    {
        m_mediaAgentClientId = clientId;
        setMediaAgentName(name);
    }
    void setCondition(long long condition) { m_condition = condition; }
    void setOtherLibId(unsigned long long id) { m_otherLibId = id; }
    void setDescription(const std::string& text) { m_description = text; }
    void SetConditionCleared(bool cleared) { m_conditionCleared = cleared; }
    void setFreeSpaceList(const std::vector<int>& mb) { m_freeSpaceList = mb; }
    void setThresholdsList(const std::vector<int>& mb) { m_thresholdsList = mb; }
    void setFoldersList(const std::vector<std::string>& folders) { m_foldersList = folders; }

    bool sendAlert(int group, int type, int code);

    long long getMediaAgentClientId() const { return m_mediaAgentClientId; }
    const std::string& getMediaAgentName() const { return m_mediaAgentName; }
    long long getCondition() const { return m_condition; }
    unsigned long long getOtherLibId() const { return m_otherLibId; }
    const std::string& getDescription() const { return m_description; }
    bool getConditionCleared() const { return m_conditionCleared; }
    const std::vector<int>& getFreeSpaceList() const { return m_freeSpaceList; }
    const std::vector<int>& getThresholdsList() const { return m_thresholdsList; }
    const std::vector<std::string>& getFoldersList() const { return m_foldersList; }

private:
    long long m_mediaAgentClientId;
    std::string m_mediaAgentName;
    long long m_condition;
    unsigned long long m_otherLibId;
    std::string m_description;
    bool m_conditionCleared;
    std::vector<int> m_freeSpaceList;
    std::vector<int> m_thresholdsList;
    std::vector<std::string> m_foldersList;
};

ZQMMDB_API_END
