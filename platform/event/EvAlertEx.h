/// @file
/// Alert record. The setters fill it; sendAlert hands it to the sink
/// (event/EvSink.h) and answers whether it was sent. The record keeps its
/// fields after sending, so one record can be reused for several alerts.
#pragma once

#include <string>
#include <vector>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// An alert: the media agent it concerns, its condition and description,
/// and the lists a free-space alert carries.
class EvAlertEx {
public:
    /// An empty record (Clear).
    EvAlertEx() { Clear(); }

    /// Every number and flag 0, every text and list empty.
    void Clear();

    /// The client id of the media agent the alert concerns.
    void SetMediaAgentClientId(long long clientId) { m_mediaAgentClientId = clientId; }
    /// The media agent's name; a null name stores an empty text.
    void setMediaAgentName(const char* name) { m_mediaAgentName = name ? name : ""; }
    /// Client id and name together; a null name stores an empty text.
    void setMediaAgentId(long long clientId, const char* name)
    {
        m_mediaAgentClientId = clientId;
        setMediaAgentName(name);
    }
    /// The alert's condition code.
    void setCondition(long long condition) { m_condition = condition; }
    /// An id of another object the alert names (the facades put a
    /// sub-store id here).
    void setOtherLibId(unsigned long long id) { m_otherLibId = id; }
    /// The alert's description (a text or an XML document).
    void setDescription(const std::string& text) { m_description = text; }
    /// Whether the alert says its condition has cleared.
    void SetConditionCleared(bool cleared) { m_conditionCleared = cleared; }
    /// Free space of each folder, in megabytes.
    void setFreeSpaceList(const std::vector<int>& mb) { m_freeSpaceList = mb; }
    /// Free-space threshold of each folder, in megabytes.
    void setThresholdsList(const std::vector<int>& mb) { m_thresholdsList = mb; }
    /// The folders the two lists above are for.
    void setFoldersList(const std::vector<std::string>& folders) { m_foldersList = folders; }

    /// Hands the alert (with its group, type and code) to the installed
    /// sink; true when the sink sent it (the default sink logs it and
    /// answers true). The record keeps its fields.
    bool sendAlert(int group, int type, int code);

    ///@{
    /// What the setters stored (after Clear: 0, false or empty).
    long long getMediaAgentClientId() const { return m_mediaAgentClientId; }
    const std::string& getMediaAgentName() const { return m_mediaAgentName; }
    long long getCondition() const { return m_condition; }
    unsigned long long getOtherLibId() const { return m_otherLibId; }
    const std::string& getDescription() const { return m_description; }
    bool getConditionCleared() const { return m_conditionCleared; }
    const std::vector<int>& getFreeSpaceList() const { return m_freeSpaceList; }
    const std::vector<int>& getThresholdsList() const { return m_thresholdsList; }
    const std::vector<std::string>& getFoldersList() const { return m_foldersList; }
    ///@}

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
