// Copies of rows that the table layer and the facades pass around by value:
// every copy is deep, bounded and terminated, and owns its own heap texts.
// Rows are filled through their layout, so one set of checks serves every row.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "Db/Platform/IdxAccessPath.h"
#include "Db/Platform/IdxCache.h"
#include "Db/Platform/IdxSIDBSubStore.h"
#include "Db/Platform/MMDataPath.h"
#include "Db/Platform/MMDevice.h"
#include "Db/Platform/MMDeviceController.h"
#include "Db/Platform/MMDriveController.h"
#include "Db/Platform/MMDrivePool.h"
#include "Db/Platform/MMDriveType.h"
#include "Db/Platform/MMExportLocation.h"
#include "Db/Platform/MMLibraryController.h"
#include "Db/Platform/MMMasterPool.h"
#include "Db/Platform/MMMediaSide.h"
#include "Db/Platform/MMMediaType.h"
#include "Db/Platform/MMNDMPHostInfo.h"
#include "Db/Platform/MMRecordingFormats.h"
#include "Db/Platform/MMSlot.h"
#include "Db/Platform/MMSpareGroup.h"
#include "Db/Platform/SimOperatingSystem.h"
#include "Db/Tbl/APP_KelVane.h"
#include "Db/Tbl/ArchGroupCopy.h"
#include "Db/Tbl/IdxSIDBStore.h"
#include "Db/Tbl/MMDrive.h"
#include "Db/Tbl/MMMountPath.h"
#include "Db/Tbl/MMVolume.h"

namespace {

template <class T> const ZqRowLayout& layoutOf() { return zqRowLayout(static_cast<const T*>(nullptr)); }

template <class F> F& at(void* row, const ZqRowField& f)
{
    return *reinterpret_cast<F*>(static_cast<char*>(row) + f.offset);
}
// A field's value read as its bytes: a row is written through its own
// members, and a read of another type over them would break aliasing rules.
template <class F> F at(const void* row, const ZqRowField& f)
{
    F value;
    std::memcpy(&value, static_cast<const char*>(row) + f.offset, sizeof value);
    return value;
}
// A fixed text field where it stands in the row.
const char* textAt(const void* row, const ZqRowField& f) { return static_cast<const char*>(row) + f.offset; }

// A text of exactly n characters that differs by seed and field.
std::string textOf(std::size_t n, int seed, int field)
{
    std::string s;
    s.reserve(n);
    for (std::size_t k = 0; k < n; ++k)
        s += static_cast<char>('A' + (seed * 7 + field * 3 + static_cast<int>(k)) % 26);
    return s;
}

// Numbers distinct per field (64-bit ones above 2^32), fixed texts at their
// full length, heap texts longer than any fixed text, or null.
template <class T> void fill(T& row, int seed, bool heapTexts = true)
{
    const ZqRowLayout& l = layoutOf<T>();
    for (int i = 0; i < l.count; ++i) {
        const ZqRowField& f = l.fields[i];
        switch (f.kind) {
        case ZqFieldKind::Int32: at<int>(&row, f) = -1000000 * seed - i; break;
        case ZqFieldKind::Int64: at<long long>(&row, f) = (5LL << 33) + 1000LL * seed + i; break;
        case ZqFieldKind::FixedText: {
            const std::string t = textOf(static_cast<std::size_t>(f.width - 1), seed, i);
            std::memcpy(&at<char>(&row, f), t.c_str(), t.size() + 1);
            break;
        }
        case ZqFieldKind::HeapText: {
            char*& p = at<char*>(&row, f);
            delete[] p;
            p = nullptr;
            if (heapTexts) {
                const std::string t = textOf(5000 + static_cast<std::size_t>(i), seed, i);
                p = new char[t.size() + 1];
                std::memcpy(p, t.c_str(), t.size() + 1);
            }
            break;
        }
        case ZqFieldKind::DateTime: break;
        case ZqFieldKind::Float32: at<float>(&row, f) = 0.5f * static_cast<float>(seed) + static_cast<float>(i); break;
        }
    }
}

template <class T>::testing::AssertionResult sameRow(const T& expected, const T& actual)
{
    const ZqRowLayout& l = layoutOf<T>();
    for (int i = 0; i < l.count; ++i) {
        const ZqRowField& f = l.fields[i];
        bool same = true;
        switch (f.kind) {
        case ZqFieldKind::Int32: same = at<int>(&expected, f) == at<int>(&actual, f); break;
        case ZqFieldKind::Int64: same = at<long long>(&expected, f) == at<long long>(&actual, f); break;
        case ZqFieldKind::FixedText: {
            const char* a = textAt(&actual, f);
            same = std::memchr(a, '\0', static_cast<std::size_t>(f.width)) != nullptr &&
                std::strcmp(textAt(&expected, f), a) == 0;
            break;
        }
        case ZqFieldKind::HeapText: {
            const char* e = at<char*>(&expected, f);
            const char* a = at<char*>(&actual, f);
            same = (e == nullptr && a == nullptr) || (e && a && e != a && std::strcmp(e, a) == 0);
            break;
        }
        case ZqFieldKind::DateTime: break;
        case ZqFieldKind::Float32: same = at<float>(&expected, f) == at<float>(&actual, f); break;
        }
        if (!same)
            return ::testing::AssertionFailure() << "field " << f.column << " differs";
    }
    return ::testing::AssertionSuccess();
}

template <class T>::testing::AssertionResult emptyRow(const T& row)
{
    const ZqRowLayout& l = layoutOf<T>();
    for (int i = 0; i < l.count; ++i) {
        const ZqRowField& f = l.fields[i];
        bool empty = true;
        switch (f.kind) {
        case ZqFieldKind::Int32: empty = at<int>(&row, f) == 0; break;
        case ZqFieldKind::Int64: empty = at<long long>(&row, f) == 0; break;
        case ZqFieldKind::FixedText: empty = at<char>(&row, f) == '\0'; break;
        case ZqFieldKind::HeapText: empty = at<char*>(&row, f) == nullptr; break;
        case ZqFieldKind::DateTime: break;
        case ZqFieldKind::Float32: empty = at<float>(&row, f) == 0.0f; break;
        }
        if (!empty)
            return ::testing::AssertionFailure() << "field " << f.column << " is not empty";
    }
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------
// Rows copied by copy construction (lists of rows grow that way).

template <class T> class RowCopyConstruction : public ::testing::Test { };
using CopyConstructed = ::testing::Types<MMDrive_t, MMVolume_t, MMMountPath_t, MMMediaSide_t, IdxCache_t,
                                         IdxAccessPath_t, MMDataPath_t, IdxSIDBStore_t>;
TYPED_TEST_SUITE(RowCopyConstruction, CopyConstructed);

TYPED_TEST(RowCopyConstruction, CopyIsWholeAndOutlivesItsSource)
{
    TypeParam reference;
    fill(reference, 1);
    for (bool heapTexts : {true, false}) {
        SCOPED_TRACE(heapTexts ? "heap texts set" : "heap texts null");
        fill(reference, 1, heapTexts);
        std::unique_ptr<TypeParam> source(new TypeParam);
        fill(*source, 1, heapTexts);
        const TypeParam copy(*source);
        source.reset(); // the copy is read only after its source is gone
        EXPECT_TRUE(sameRow(reference, copy));
    }
    const TypeParam empty;
    const TypeParam emptyCopy(empty);
    EXPECT_TRUE(emptyRow(emptyCopy));
}

// ---------------------------------------------------------------------------
// Rows copied by assignment.

template <class T> class RowAssignment : public ::testing::Test { };
using Assigned = ::testing::Types<ArchGroupCopy_t, IdxSIDBStore_t>;
TYPED_TEST_SUITE(RowAssignment, Assigned);

TYPED_TEST(RowAssignment, DeepBothWaysAndSafeOnItself)
{
    // Text onto null: the target gets texts of its own.
    TypeParam target;
    fill(target, 2, false);
    {
        TypeParam source;
        fill(source, 3);
        target = source;
    }
    TypeParam reference;
    fill(reference, 3);
    EXPECT_TRUE(sameRow(reference, target));

    // Onto itself: nothing changes, nothing is freed.
    TypeParam& self = target;
    target = self;
    EXPECT_TRUE(sameRow(reference, target));

    // Null onto text: the target's texts are released and become null.
    {
        TypeParam source;
        fill(source, 4, false);
        target = source;
    }
    fill(reference, 4, false);
    EXPECT_TRUE(sameRow(reference, target));
}

// A copy row that assigns itself keeps its description and its full-length name.
TEST(ArchGroupCopyRow, SelfAssignmentKeepsItsTexts)
{
    ArchGroupCopy_t row;
    std::memset(row.name, 'n', sizeof row.name - 1);
    row.name[sizeof row.name - 1] = '\0';
    const std::string description(3000, 'd');
    row.description = new char[description.size() + 1];
    std::memcpy(row.description, description.c_str(), description.size() + 1);
    row.extendedFlags = 0x7123456789abcdefLL;

    ArchGroupCopy_t& same = row;
    row = same;

    EXPECT_EQ(description, row.description);
    EXPECT_EQ(std::string(sizeof row.name - 1, 'n'), row.name);
    EXPECT_EQ(0x7123456789abcdefLL, row.extendedFlags);
}

// ---------------------------------------------------------------------------
// Constructors clear every field, whatever the memory held before: numbers 0,
// texts empty, heap texts null. The deployment domain row has nine texts and
// nine number and time fields, and all of them are cleared.

template <class T> class RowConstruction : public ::testing::Test { };
using Constructed =
    ::testing::Types<APP_KelVane_t, IdxAccessPath_t, IdxCache_t, IdxSIDBSubStore_t, MMDataPath_t, MMDevice_t,
                     MMDeviceController_t, MMDriveController_t, MMDrivePool_t, MMExportLocation_t,
                     MMLibraryController_t, MMMasterPool_t, MMMediaSide_t, MMMediaType_t, MMNDMPHostInfo_t,
                     MMRecordingFormats_t, MMSlot_t, MMSpareGroup_t, SimOperatingSystem_t>;
TYPED_TEST_SUITE(RowConstruction, Constructed);

TYPED_TEST(RowConstruction, ClearsEveryFieldAndReleasesItsTexts)
{
    alignas(TypeParam) unsigned char storage[sizeof(TypeParam)];
    std::memset(storage, 0x5a, sizeof storage);
    TypeParam* row = new (storage) TypeParam;
    EXPECT_TRUE(emptyRow(*row));
    fill(*row, 5); // heap texts set: the destructor releases them (leak check)
    row->~TypeParam();
}

TEST(APP_KelVaneRow, NineTextsAndNineNumbers)
{
    const ZqRowLayout& l = layoutOf<APP_KelVane_t>();
    int texts = 0, numbers = 0;
    for (int i = 0; i < l.count; ++i)
        (l.fields[i].kind == ZqFieldKind::FixedText ? texts : numbers) += 1;
    EXPECT_EQ(9, texts);
    EXPECT_EQ(9, numbers);
}

TEST(MMDriveTypeRow, ConstructorClearsTheFloatToo)
{
    alignas(MMDriveType_t) unsigned char storage[sizeof(MMDriveType_t)];
    std::memset(storage, 0x5a, sizeof storage);
    MMDriveType_t* row = new (storage) MMDriveType_t;
    EXPECT_EQ(0, row->DriveTypeId);
    EXPECT_EQ('\0', row->DriveTypeName[0]);
    EXPECT_EQ(0, row->capabilityNumber);
    EXPECT_EQ(0.0f, row->ReservedFloat);
    EXPECT_EQ(0, row->Reserved4);
    row->~MMDriveType_t();
}

} // namespace
