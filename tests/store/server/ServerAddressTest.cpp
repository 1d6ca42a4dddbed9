#include "store/server/ServerAddress.h"

#include <gtest/gtest.h>

namespace zentaro {
namespace {

TEST(ServerAddressTest, ReadsServerPortDatabaseAndUserAndShowsNoPassword)
{
    Result<ServerAddress> a = ServerAddress::parse(QStringLiteral("postgresql://ann:s3cret@db.example.org:5433/photos?sslmode=disable"));
    ASSERT_TRUE(a.ok()) << a.message().toStdString();
    EXPECT_EQ(a->host(), QStringLiteral("db.example.org"));
    EXPECT_EQ(a->port(), 5433);
    EXPECT_EQ(a->database(), QStringLiteral("photos"));
    EXPECT_EQ(a->user(), QStringLiteral("ann"));
    EXPECT_TRUE(a->hasPassword());
    EXPECT_EQ(a->display(), QStringLiteral("db.example.org:5433/photos"));

    // A socket folder as libpq takes it, in the query or percent-encoded as
    // the host; the port defaults to 5432.
    Result<ServerAddress> socket = ServerAddress::parse(QStringLiteral("postgres:///team?host=/run/pg&user=bob&password=pw"));
    ASSERT_TRUE(socket.ok()) << socket.message().toStdString();
    EXPECT_EQ(socket->display(), QStringLiteral("/run/pg:5432/team"));
    Result<ServerAddress> encoded = ServerAddress::parse(QStringLiteral("POSTGRESQL://%2Frun%2Fpg:6000/team"));
    ASSERT_TRUE(encoded.ok()) << encoded.message().toStdString();
    EXPECT_EQ(encoded->display(), QStringLiteral("/run/pg:6000/team"));

    // A text libpq cannot read is refused without showing its password.
    Result<ServerAddress> bad = ServerAddress::parse(QStringLiteral("postgresql://ann:s3cret@host/db?nosuchoption=1"));
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.code(), ErrorCode::InvalidArgument);
    EXPECT_FALSE(bad.message().contains(QStringLiteral("s3cret"))) << bad.message().toStdString();
    EXPECT_TRUE(bad.message().contains(QStringLiteral("nosuchoption"))) << bad.message().toStdString();
}

TEST(ServerAddressTest, TellsServerAddressesFromLibraryFiles)
{
    EXPECT_TRUE(ServerAddress::IsServerAddress(QStringLiteral("postgresql://host/db")));
    EXPECT_TRUE(ServerAddress::IsServerAddress(QStringLiteral("  Postgres://host/db")));
    EXPECT_FALSE(ServerAddress::IsServerAddress(QStringLiteral("/home/ann/Main Library.ZNT")));
    EXPECT_FALSE(ServerAddress::IsServerAddress(QStringLiteral("postgresql:/host/db")));
    EXPECT_FALSE(ServerAddress::parse(QStringLiteral("Photos.ZNT")).ok());
}

} // namespace
} // namespace zentaro
