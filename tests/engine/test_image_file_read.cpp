// Reading an image file whole for the texture loads and icons: a file larger than the image
// readers take is refused with its size before it is read or held.
#include "engine/ImageFileRead.h"
#include "toolkit/MOXTRegularFile.h"

#include "../support/OddSizedFiles.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace
{

TEST(ImageFileRead, AnImageReadsAndAFileTooLargeIsRefusedUnread)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage small(3, 2, QImage::Format_ARGB32);
    small.fill(Qt::red);
    const std::string png = dir.filePath(QStringLiteral("small.png")).toStdString();
    ASSERT_TRUE(small.save(QString::fromStdString(png)));
    QImage image;
    // Starts at 99 so that the 0 checked below must have been written by the successful read.
    int error = 99;
    ASSERT_TRUE(ReadImageFile(png, image, &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(image.size(), QSize(3, 2));

    // The first size is one past the largest int. The second, 4294967297, would become 1 if cut to
    // 32 bits, so a check made on a narrowed size would let it through.
    for (const uint64_t fileSize : {uint64_t(INT_MAX) + 1, (uint64_t(1) << 32) + 1})
    {
        SCOPED_TRACE(fileSize);
        const std::string path = dir.filePath(QStringLiteral("huge.png")).toStdString();
        ASSERT_TRUE(moxtest::MakeSparseFile(path, fileSize));
        const moxtest::ReadAndPeak before = moxtest::ReadAndPeak::Now();
        uint64_t size = 0;
        EXPECT_FALSE(ReadImageFile(path, image, &error, &size));
        const moxtest::ReadAndPeak after = moxtest::ReadAndPeak::Now();
        EXPECT_EQ(MOXTFileErrorText(error), "too large to open");
        EXPECT_EQ(size, fileSize);
        // In the first pass the image still holds the 3 by 2 picture from above, so a refusal must
        // also clear it.
        EXPECT_TRUE(image.isNull());
        if (before.known && after.known)
        {
            EXPECT_LT(after.readBytes - before.readBytes, 64u * 1024) << "the file was read";
        }
        // The peak is counted in KiB, so this bound is 64 MiB, while the bound on bytes read is 64
        // KiB.
        EXPECT_LT(after.peakKiB - before.peakKiB, 64u * 1024) << "the file was held";
    }
}

} // namespace
