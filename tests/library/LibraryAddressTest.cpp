#include "library/LibraryAddress.h"

#include <gtest/gtest.h>

using namespace zentaro;

TEST(LibraryAddress, APasswordNeverStaysInWhatIsShownOrKept)
{
    EXPECT_EQ(LibraryAddress::WithoutPassword(QStringLiteral("postgresql://ann:s3cret@db.example.org:5433/team")),
              QStringLiteral("postgresql://ann@db.example.org:5433/team"));
    EXPECT_EQ(LibraryAddress::WithoutPassword(QStringLiteral("postgresql:///team?password=x&user=ann")),
              QStringLiteral("postgresql:///team?user=ann"));
    EXPECT_EQ(LibraryAddress::WithoutPassword(QStringLiteral("postgres://h/team?user=ann&Password=x")),
              QStringLiteral("postgres://h/team?user=ann"));
    const QString with = LibraryAddress::WithPassword(QStringLiteral("postgresql://h/team?user=ann"),
                                                      QStringLiteral("a&b c"));
    EXPECT_EQ(with, QStringLiteral("postgresql://h/team?user=ann&password=a%26b%20c"));
    EXPECT_EQ(LibraryAddress::WithoutPassword(with), QStringLiteral("postgresql://h/team?user=ann"));
    EXPECT_EQ(LibraryAddress::DisplayName(with), QStringLiteral("postgresql://h/team?user=ann"));
    // A library file's path is left as it is.
    EXPECT_EQ(LibraryAddress::WithoutPassword(QStringLiteral("/home/ann/pass:word@x.ZNT")),
              QStringLiteral("/home/ann/pass:word@x.ZNT"));
    EXPECT_EQ(LibraryAddress::FromParts(QStringLiteral("/run/postgresql"), 5433, QStringLiteral("team"),
                                        QStringLiteral("ann")),
              QStringLiteral("postgresql:///team?user=ann&host=%2Frun%2Fpostgresql&port=5433"));
}
