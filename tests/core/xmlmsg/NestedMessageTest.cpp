// XML messages holding messages: a backup job's details written and read
// back through object and list fields, and nested texts a reader refuses.
#include "xml/DDBMessages.h"

#include <gtest/gtest.h>

#include <list>
#include <string>

namespace {

using namespace JobManager;

std::string details(const std::list<long long>& subStores)
{
    std::list<SIDBStoreInfo> infos;
    std::list<const CNMessageBase*> list;
    for (long long id : subStores) {
        infos.emplace_back();
        infos.back().setint64(1, 1, id, SIDBStoreInfo::kClassNumber, SIDBStoreInfo::kIdField);
        list.push_back(&infos.back());
    }
    DDBBackupJob job;
    job.setint64(1, 1, 1700000000, DDBBackupJob::kClassNumber, DDBBackupJob::kSnapTimeField);
    job.setlistobject(3, 3, list, DDBBackupJob::kClassNumber, DDBBackupJob::kSubStoresField);
    BkpJobDetailsXml root;
    EXPECT_EQ(0, root.setobject(12, 12, job, BkpJobDetailsXml::kClassNumber, BkpJobDetailsXml::kDDBBackupJobField));
    std::string text;
    EXPECT_EQ(0, root.serialize(text, false));
    return text;
}

TEST(NestedMessage, ObjectsAndListsRoundTrip)
{
    const std::string text = details({7, 9});
    EXPECT_EQ("<JobManager_BkpJobDetailsXml><ddbBackupJob><JobManager_DDBBackupJob snapTime=\"1700000000\">"
              "<subStores><JobManager_SIDBStoreInfo id=\"7\"/><JobManager_SIDBStoreInfo id=\"9\"/></subStores>"
              "</JobManager_DDBBackupJob></ddbBackupJob></JobManager_BkpJobDetailsXml>",
              text);

    BkpJobDetailsXml root;
    ASSERT_EQ(0, root.unserialize(text.c_str()));
    DDBBackupJob job;
    ASSERT_EQ(
        0, root.getObjectAccessor(12, 12, BkpJobDetailsXml::kClassNumber, BkpJobDetailsXml::kDDBBackupJobField, job));
    EXPECT_EQ(1700000000, job.getint64(1, 1, DDBBackupJob::kClassNumber, DDBBackupJob::kSnapTimeField));
    std::list<SIDBStoreInfo> subStores, stores;
    ASSERT_EQ(0, job.getlistobject(3, 3, DDBBackupJob::kClassNumber, DDBBackupJob::kSubStoresField, subStores));
    ASSERT_EQ(2u, subStores.size());
    EXPECT_EQ(9, subStores.back().getint64(1, 1, SIDBStoreInfo::kClassNumber, SIDBStoreInfo::kIdField));
    ASSERT_EQ(0, job.getlistobject(2, 2, DDBBackupJob::kClassNumber, DDBBackupJob::kStoresField, stores));
    EXPECT_TRUE(stores.empty()); // not set: none
    // Wrong numbers find nothing.
    EXPECT_EQ(-1, job.getlistobject(3, 3, DDBBackupJob::kClassNumber, 1, stores));
    EXPECT_EQ(-1, root.getObjectAccessor(12, 12, 1, BkpJobDetailsXml::kDDBBackupJobField, job));
    // A child of another kind than the one asked for does not fit.
    SIDBStoreInfo wrong;
    EXPECT_EQ(
        -1,
        root.getObjectAccessor(12, 12, BkpJobDetailsXml::kClassNumber, BkpJobDetailsXml::kDDBBackupJobField, wrong));
    // A child that cannot serialise refuses the set, and the parent then too.
    DDBBackupJob broken;
    EXPECT_EQ(-1, broken.setint64(9, 9, 1, DDBBackupJob::kClassNumber, 1));
    BkpJobDetailsXml parent;
    EXPECT_EQ(-1,
              parent.setobject(12, 12, broken, BkpJobDetailsXml::kClassNumber, BkpJobDetailsXml::kDDBBackupJobField));
    std::string out;
    EXPECT_EQ(-1, parent.serialize(out, false));
}

TEST(NestedMessage, ReaderRefusesMisplacedChildren)
{
    const char* refused[] = {
        // an object field as an attribute
        "<JobManager_BkpJobDetailsXml ddbBackupJob=\"1\"/>",
        // an element that is no field of the message
        "<JobManager_BkpJobDetailsXml><other/></JobManager_BkpJobDetailsXml>",
        // an object field with two messages, or none
        "<JobManager_BkpJobDetailsXml><ddbBackupJob><JobManager_DDBBackupJob/><JobManager_DDBBackupJob/>"
        "</ddbBackupJob></JobManager_BkpJobDetailsXml>",
        "<JobManager_BkpJobDetailsXml><ddbBackupJob/></JobManager_BkpJobDetailsXml>",
        // the same field twice, text in a field holder
        "<JobManager_BkpJobDetailsXml><ddbBackupJob><JobManager_DDBBackupJob/></ddbBackupJob>"
        "<ddbBackupJob><JobManager_DDBBackupJob/></ddbBackupJob></JobManager_BkpJobDetailsXml>",
        "<JobManager_BkpJobDetailsXml><ddbBackupJob>text</ddbBackupJob></JobManager_BkpJobDetailsXml>",
        // a document type declaration
        "<!DOCTYPE JobManager_BkpJobDetailsXml [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<JobManager_BkpJobDetailsXml/>",
    };
    for (const char* text : refused) {
        BkpJobDetailsXml root;
        EXPECT_EQ(-1, root.unserialize(text)) << text;
    }
    // A nested message that is not what its field holds fails when read.
    BkpJobDetailsXml root;
    ASSERT_EQ(0,
              root.unserialize("<JobManager_BkpJobDetailsXml><ddbBackupJob><JobManager_DDBBackupJob "
                               "snapTime=\"x\"/></ddbBackupJob></JobManager_BkpJobDetailsXml>"));
    DDBBackupJob job;
    EXPECT_EQ(
        -1, root.getObjectAccessor(12, 12, BkpJobDetailsXml::kClassNumber, BkpJobDetailsXml::kDDBBackupJobField, job));
}

} // namespace
