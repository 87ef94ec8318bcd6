/*
 * Resets an alert record to empty and forwards it to the currently installed sink.
 */
#include "event/EvAlertEx.h"

#include "event/EvSink.h"

void EvAlertEx::Clear()
{
    m_mediaAgentClientId = 0;
    m_mediaAgentName.clear();
    m_condition = 0;
    m_otherLibId = 0;
    m_description.clear();
    m_conditionCleared = false;
    m_freeSpaceList.clear();
    m_thresholdsList.clear();
    m_foldersList.clear();
}

// Returns the sink's answer unchanged.
bool EvAlertEx::sendAlert(int group, int type, int code) { return evCurrentSink().onAlert(*this, group, type, code); }
