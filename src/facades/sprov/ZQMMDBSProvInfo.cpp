/*
 * Holds the provisioning facade's error state. setErrorCode stores a code and clears the flag that
 * setErrorString then passes to zqFailureText. setStatusAndError writes one value into both a
 * message's error code and its status.
 */
#include "facades/ZQMMDBSProvInfo.h"
#include "facades/ZqFacadeSupport.h"

using namespace StorageProvisioning;

ZQMMDBSProvInfo::ZQMMDBSProvInfo(bool flag) : m_flag(flag) { }

ZQMMDBSProvInfo::~ZQMMDBSProvInfo() = default;

void ZQMMDBSProvInfo::setErrorCode(int code)
{
    m_errorCode = code;
    m_failureTextBegun = false;
    zqMarkCodeCause(*this); // busy, or a database not opened: the text follows
}

void ZQMMDBSProvInfo::setErrorString(const char* text) { zqFailureText(*this, m_failureTextBegun, text); }

void ZQMMDBSProvInfo::setStatusAndError(MMSProvInfo* info, int value)
{
    if (info == nullptr)
        return;
    sprovSetInt(*info, MMSProvInfo::kErrorCode, value);
    sprovSetInt(*info, MMSProvInfo::kStatus, value);
}
