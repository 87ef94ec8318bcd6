// Provisioning messages and the facade's own setters: nested messages
// written and read back, copies that share nothing, secrets masked in log
// texts, error code and status.
#include "SProvFixture.h"

#include <gtest/gtest.h>

namespace {

// Builds a message that reaches every nesting level, with a duplicated volume, a name full of XML
// special characters, a login password and a LUN id wider than 32 bits.
MMSProvInfo fullMessage()
{
    MMSProvArrayVolumeInfo volume;
    sprovSetInt(volume, MMSProvArrayVolumeInfo::kVolumeId, 7);
    sprovSetText(volume, MMSProvArrayVolumeInfo::kName, "a<b>&'\"c");
    MMSProvStoragePoolInfo pool;
    sprovSetInt(pool, MMSProvStoragePoolInfo::kStoragePoolId, 3);
    sprovSetList(pool, MMSProvStoragePoolInfo::kVolumes, std::list<MMSProvArrayVolumeInfo> {volume, volume});
    MMSProvArrayInfo array;
    sprovSetInt(array, MMSProvArrayInfo::kArrayNum, 2);
    sprovSetText(array, MMSProvArrayInfo::kLoginName, "admin");
    sprovSetText(array, MMSProvArrayInfo::kLoginPassword, "s3cret-pw");
    sprovSetList(array, MMSProvArrayInfo::kStoragePools, std::list<MMSProvStoragePoolInfo> {pool});
    MMSProvArrayFamilyInfo family;
    sprovSetInt(family, MMSProvArrayFamilyInfo::kFamilyType, 3);
    sprovSetList(family, MMSProvArrayFamilyInfo::kArrays, std::list<MMSProvArrayInfo> {array});
    MMSProvInfo info = SProvTest::message(9, 11, 12, 1);
    sprovSetList(info, MMSProvInfo::kArrayFamilies, std::list<MMSProvArrayFamilyInfo> {family});
    MMSProvLUNInfo lun;
    // (1 << 32) + 1 is 4294967297, which does not fit in 32 bits; reading it back unchanged shows
    // no truncation.
    sprovSetInt(lun, MMSProvLUNInfo::kLUNId, (1LL << 32) + 1);
    MMSProvMountLUNInfo mount;
    sprovSetInt(mount, MMSProvMountLUNInfo::kMountLUNId, 5);
    sprovSetList(lun, MMSProvLUNInfo::kMounts, std::list<MMSProvMountLUNInfo> {mount});
    sprovSetList(info, MMSProvInfo::kLUNs, std::list<MMSProvLUNInfo> {lun});
    return info;
}

TEST(SProvMessage, WholeMessageRoundTripsThroughXml)
{
    const MMSProvInfo info = fullMessage();
    std::string text;
    ASSERT_EQ(0, info.serialize(text, false));
    MMSProvInfo back;
    ASSERT_EQ(0, back.unserialize(text.c_str()));
    std::string again;
    ASSERT_EQ(0, back.serialize(again, false));
    // A second serialization equal to the first shows nothing was lost or reordered on the way
    // back.
    EXPECT_EQ(text, again);

    const auto families = sprovList<MMSProvArrayFamilyInfo>(back, MMSProvInfo::kArrayFamilies);
    ASSERT_EQ(1u, families.size());
    EXPECT_EQ(3, sprovInt(families.front(), MMSProvArrayFamilyInfo::kFamilyType));
    const auto arrays = sprovList<MMSProvArrayInfo>(families.front(), MMSProvArrayFamilyInfo::kArrays);
    ASSERT_EQ(1u, arrays.size());
    // Serialization itself keeps the password; only the log text masks it.
    EXPECT_EQ("s3cret-pw", sprovText(arrays.front(), MMSProvArrayInfo::kLoginPassword));
    const auto pools = sprovList<MMSProvStoragePoolInfo>(arrays.front(), MMSProvArrayInfo::kStoragePools);
    const auto volumes = sprovList<MMSProvArrayVolumeInfo>(pools.front(), MMSProvStoragePoolInfo::kVolumes);
    ASSERT_EQ(2u, volumes.size());
    EXPECT_EQ("a<b>&'\"c", sprovText(volumes.back(), MMSProvArrayVolumeInfo::kName));
    const auto luns = sprovList<MMSProvLUNInfo>(back, MMSProvInfo::kLUNs);
    EXPECT_EQ((1LL << 32) + 1, sprovInt(luns.front(), MMSProvLUNInfo::kLUNId));
    EXPECT_EQ(9, SProvTest::flagsOf(back));

    // A document type declaration is never read.
    const std::string withDoctype = "<!DOCTYPE MMSProvInfo [<!ENTITY x \"y\">]>" + text;
    EXPECT_EQ(-1, back.unserialize(withDoctype.c_str()));
}

TEST(SProvMessage, CopiesShareNothingAndFieldsCopyWhole)
{
    MMSProvInfo info = fullMessage();
    MMSProvInfo copy = info;
    // Changing the copy's LUN list and status leaves the original's list of one and status 0
    // untouched.
    SProvTest::setLUNs(copy, {});
    sprovSetInt(copy, MMSProvInfo::kStatus, 4);
    EXPECT_EQ(1u, sprovList<MMSProvLUNInfo>(info, MMSProvInfo::kLUNs).size());
    EXPECT_EQ(0, sprovInt(info, MMSProvInfo::kStatus));

    // A field copied from another message replaces, also with nothing.
    MMSProvInfo empty;
    sprovCopyList(info, empty, MMSProvInfo::kArrayFamilies);
    EXPECT_TRUE(sprovList<MMSProvArrayFamilyInfo>(info, MMSProvInfo::kArrayFamilies).empty());
    // Copying the other way fills the empty message with the source's one LUN.
    sprovCopyList(empty, fullMessage(), MMSProvInfo::kLUNs);
    EXPECT_EQ(1u, sprovList<MMSProvLUNInfo>(empty, MMSProvInfo::kLUNs).size());
}

TEST(SProvMessage, PasswordsAreMaskedInLogTexts)
{
    std::string text;
    ASSERT_EQ(0, fullMessage().serialize(text, false));
    ASSERT_NE(std::string::npos, text.find("s3cret-pw"));
    // Masking replaces only the password's value with four asterisks and keeps the other values,
    // such as the login name.
    const std::string masked = CNMessageBase::maskedText(text);
    EXPECT_EQ(std::string::npos, masked.find("s3cret-pw"));
    EXPECT_NE(std::string::npos, masked.find("loginPassword=\"****\""));
    EXPECT_NE(std::string::npos, masked.find("admin"));
    // Text that does not parse is reduced to its size: "<a b" is 4 bytes.
    EXPECT_EQ("<not XML: 4 bytes>", CNMessageBase::maskedText("<a b"));
}

TEST(SProvFacade, ErrorSettersAndMessageStatus)
{
    // Both constructor arguments must behave the same for these setters.
    for (bool flag : {false, true}) {
        ZQMMDBSProvInfo facade(flag);
        EXPECT_EQ(0, facade.getErrorCode());
        facade.setErrorCode(70019);
        // Texts set while the code stays the same are appended to each other.
        facade.setErrorString("first. ");
        facade.setErrorString("second.");
        EXPECT_EQ(70019, facade.getErrorCode());
        EXPECT_STREQ("first. second.", facade.m_errorString);
        // The next failure begins its own text: nothing of the last one
        // stays before it.
        facade.setErrorCode(70020);
        facade.setErrorString("third.");
        EXPECT_STREQ("third.", facade.m_errorString);
        MMSProvInfo info;
        // One call writes the value both as the message's error code and as its status.
        facade.setStatusAndError(&info, -5);
        EXPECT_EQ(-5, sprovInt(info, MMSProvInfo::kErrorCode));
        EXPECT_EQ(-5, sprovInt(info, MMSProvInfo::kStatus));
        facade.setStatusAndError(nullptr, 1); // nothing to set
    }
}

} // namespace
