// The clock database and the database object on a PostgreSQL server: the dialect's second
// target, the component's lookup, connection errors, the query plan, two clocks punching the
// same card at once, and a server that goes away or stops answering. Needs the tests' cluster
// (scripts/pg-cluster); skips without it. The clock's copy of the server's rows needs none.
#include <chrono>
#include <latch>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "host/database/ClockDatabase.h"
#include "host/database/ConnectionText.h"
#include "host/database/DatabaseError.h"
#include "host/database/EngineDatabase.h"
#include "host/database/LocalCopy.h"
#include "host/database/Postgres.h"
#include "host/database/PunchQueue.h"
#include "host/database/QueryDatabase.h"
#include "host/database/SqlDialect.h"
#include "tests/support/Postgres.h"
#include "tests/support/PostgresRelay.h"
#include "tests/support/Raised.h"
#include "tests/support/StoredRows.h"
#include "tests/support/TempFolder.h"

namespace {

using framework::FromVBool;
using orvane::sql::Target;
using orvane::sql::Translate;

class PostgresTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!m_server.available())
            GTEST_SKIP() << "no PostgreSQL cluster for the tests (STAMPKIND_TEST_POSTGRES)";
        m_clock = std::make_unique<orvane::ClockDatabase>(m_server.uri());
    }

    ScratchPostgres m_server;
    std::unique_ptr<orvane::ClockDatabase> m_clock;
};

// A connection text as messages and logs show it: a password in the user information or as a
// parameter is hidden, and nothing else is changed; a file path is never a server's address.
TEST(ConnectionText, ShownWithoutItsPasswordAndNothingElseChanged) {
    const std::pair<const char*, const char*> cases[] = {
        {"clock.db", "clock.db"},
        {"/srv/password=x/clock.db", "/srv/password=x/clock.db"},
        {"postgresql://clock:s3cret@db.example/clocks", "postgresql://clock:***@db.example/clocks"},
        {"POSTGRES://clock:s3@c:ret@db:5432/clocks?sslmode=require",
         "POSTGRES://clock:***@db:5432/clocks?sslmode=require"},
        {"postgresql://clock@db/clocks", "postgresql://clock@db/clocks"},
        {"postgresql:///clocks?host=/run/pg&password=s3cret&user=clock",
         "postgresql:///clocks?host=/run/pg&password=***&user=clock"},
        {"postgresql:///clocks?user=clock&password=s3cret",
         "postgresql:///clocks?user=clock&password=***"},
    };
    for (const auto& [given, shown] : cases) {
        EXPECT_EQ(orvane::Redacted(given), shown);
        EXPECT_EQ(orvane::EngineOf(given) == orvane::Engine::Postgres,
                  std::string_view(given).find("://") != std::string_view::npos)
            << given;
    }
}

TEST_F(PostgresTest, ConnectionTroubleNamesWhatIsWrongAndNeverThePassword) {
    const std::string server = ScratchPostgres::ServerUri();
    const std::string query = server.substr(server.find('?'));
    const std::string socket_folder = query.substr(6, query.find('&') - 6);
    struct Case {
        std::string uri;
        int32_t number;
        std::string named;
    };
    const std::vector<Case> cases{
        {"postgresql://clock:s3cret@[::1/clocks", orvane::dberr::kBadConnectString,
         "no valid PostgreSQL URI"},
        {"postgresql://nobody:s3cret@/postgres?host=" + socket_folder, orvane::dberr::kLoginRefused,
         "nobody"},
        {"postgresql:///no_such_clocks" + query, orvane::dberr::kFileNotFound, "no_such_clocks"},
        {"postgresql://clock:s3cret@/clocks?host=/nonexistent-folder",
         orvane::dberr::kConnectionFailed, "Cannot reach"},
        // With no user information there is nothing to hide: the port and database are named.
        {"postgresql://localhost:1/clocks", orvane::dberr::kConnectionFailed, "localhost:1/clocks"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.uri);
        std::string description;
        EXPECT_EQ(ErrorNumberOf([&] { orvane::ClockDatabase(row.uri).Employees(); }, &description),
                  row.number);
        EXPECT_NE(description.find(row.named), std::string::npos) << description;
        EXPECT_EQ(description.find("s3cret"), std::string::npos) << description;
        orvane::EngineDatabase database;
        // A server away is no error until the first query: the clock starts without it.
        EXPECT_EQ(ErrorNumberOf([&] {
                      database.Open(row.uri);
                      database.Execute("SELECT 1");
                  }),
                  row.number);
    }
}

// The automatic punch's lookup and the statistics' read of one card's window: each a BitmapOr
// of the two moment indexes, never a scan of the table.
TEST_F(PostgresTest, LookupReadsOnlyTheWindowThroughBothMomentIndexes) {
    orvane::pg::Connection connection(m_server.uri());
    connection.Exec(R"sql(INSERT INTO "Clock Data Table"
                 ("Card ID", "Date In", "Time In", "Date Out", "Time Out", "Punch Type")
               SELECT 1 + i % 100, 40000 + i / 100, 0.33, 40000 + i / 100, 0.7, 'O'
               FROM generate_series(0, 199999) AS i;
               ANALYZE "Clock Data Table")sql",
                    "test");
    const auto translation = Translate(AutomaticPunchLookup(7), Target::Postgres);
    std::vector<orvane::pg::Value> values;
    for (const auto& parameter : translation.parameters)
        values.push_back(orvane::pg::Value::From(parameter));
    // The clock's own read, as its connection last sent it.
    m_clock->RowsBetween(7, platform::Date{41000}, platform::Date{41001});
    const auto sent = connection.Run(
        "SELECT query FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
        "pg_backend_pid() AND query LIKE '%BETWEEN%'",
        {}, "test");
    ASSERT_EQ(orvane::pg::Rows(sent.get()), 1);
    // As the host's database object sends it: over the view of the punches as corrected.
    const std::vector<std::pair<std::string, std::vector<orvane::pg::Value>>> queries{
        {translation.text, values},
        {OverCorrectedPunches(AutomaticPunchLookup(7), Target::Postgres).text, values},
        {orvane::pg::TextAt(sent.get(), 0, 0),
         {orvane::pg::Value::Real(41000), orvane::pg::Value::Real(41001),
          orvane::pg::Value::Int(7)}},
    };
    const auto check = [](const orvane::pg::ResultPtr& plan) {
        std::string all;
        for (int row = 0; row < orvane::pg::Rows(plan.get()); ++row)
            all += orvane::pg::TextAt(plan.get(), row, 0) + "\n";
        EXPECT_NE(all.find("Clock Data In Moment"), std::string::npos) << all;
        EXPECT_NE(all.find("Clock Data Out Moment"), std::string::npos) << all;
        // The punches are never read whole; the few corrections may be.
        EXPECT_EQ(all.find("Seq Scan on \"Clock Data Table\""), std::string::npos) << all;
    };
    for (const auto& [text, parameters] : queries)
        check(connection.Run("EXPLAIN " + text, parameters, "test"));
    // The lookup's generic plan, which the component's database object uses for every lookup.
    connection.Exec("SET plan_cache_mode = force_generic_plan", "test");
    connection.Exec(("PREPARE lookup AS " + translation.text).c_str(), "test");
    std::string arguments;
    for (const auto& value : values)
        arguments += (arguments.empty() ? "'" : ", '") + *value.text + "'";
    check(connection.Run("EXPLAIN EXECUTE lookup(" + arguments + ")", {}, "test"));
}

// Two clocks store an out for the same card at the same moment, again and again: one of them
// closes the open record and the other's out becomes a row of its own, never both closing it.
TEST_F(PostgresTest, TwoClocksPunchingOutTheSameCardAtOnceCloseTheRecordOnce) {
    constexpr int kRounds = 30;
    orvane::ClockDatabase second(m_server.uri());
    for (int card = 1; card <= kRounds; ++card) {
        m_clock->StorePunch(OnePunch(card, "I", true, 46360, 0.25));
        std::latch start(2);
        const auto out = [&](orvane::ClockDatabase& clock) {
            start.arrive_and_wait();
            clock.StorePunch(OnePunch(card, "O", false, 46360, 0.5));
        };
        std::thread other(out, std::ref(second));
        out(*m_clock);
        other.join();
        EXPECT_EQ(StoredRows(*m_clock, card),
                  (std::vector<std::string>{"O 06:00 12:00", "O - 12:00"}))
            << "card " << card;
    }
}

// The clock's copy of what it read of its server: rows replaced by later reads, its own punches
// kept until read back, old rows let go, employees and PIN hashes. No server needed.
constexpr double kDay = 46360;

orvane::ClockDatabase::Row ServerRow(int64_t id, const char* type, double in, double out = -1) {
    orvane::ClockDatabase::Row row;
    row.id = id;
    row.card = 7;
    row.punch_type = type;
    row.date_in = platform::Date{kDay};
    row.time_in = platform::Date{in};
    if (out >= 0) {
        row.date_out = platform::Date{kDay};
        row.time_out = platform::Date{out};
    }
    return row;
}

class LocalCopyTest : public ::testing::Test {
  protected:
    // Card 7's rows as "type" or "type*" for a row of the clock's own punch, in the copy's order.
    std::string Kept() const {
        std::string kept;
        for (const auto& row : m_copy.Rows(7))
            kept += (kept.empty() ? "" : " ") + row.punch_type + (row.id == 0 ? "*" : "");
        return kept;
    }

    TempFolder m_folder;
    orvane::LocalCopy m_copy{m_folder / "punch-queue.db"};
};

TEST_F(LocalCopyTest, ReadsReplaceWhatTheyCoverAndOwnPunchesStayUntilReadBack) {
    m_copy.KeepRows(7, {ServerRow(1, "O", 0.25, 0.5), ServerRow(2, "I", 0.6)});
    m_copy.AddPunch("sent", OnePunch(7, "O", false, kDay, 0.7), true);
    m_copy.AddPunch("queued", OnePunch(7, "I", true, kDay, 0.8), false);
    EXPECT_EQ(Kept(), "O I O* I*");
    EXPECT_EQ(m_copy.Unsent(), std::vector<std::string>{"queued"});

    // A read of the afternoon covers row 2 and the sent punch: the server's rows now say it all.
    m_copy.KeepRows(7, {ServerRow(2, "O", 0.6, 0.7)},
                    orvane::LocalCopy::Window{kDay + 0.55, kDay + 0.75});
    EXPECT_EQ(Kept(), "O O I*");

    // The queued punch reaches the server, and a read of the whole history then replaces it.
    m_copy.MarkSent("queued");
    EXPECT_TRUE(m_copy.Unsent().empty());
    m_copy.KeepRows(
        7, {ServerRow(1, "O", 0.25, 0.5), ServerRow(2, "O", 0.6, 0.7), ServerRow(3, "I", 0.8)});
    EXPECT_EQ(Kept(), "O O I");

    // Only the recent days of a card are kept: a row that ends that long before the newest stays.
    auto old = ServerRow(1, "O", 0.25, 0.5), oldest_kept = ServerRow(4, "BO", 0.25);
    old.date_in = old.date_out = platform::Date{kDay - orvane::LocalCopy::kKeptDays - 1};
    oldest_kept.date_in = platform::Date{kDay - orvane::LocalCopy::kKeptDays};
    m_copy.KeepRows(7, {old, ServerRow(2, "I", 0.25), oldest_kept});
    EXPECT_EQ(Kept(), "I BO");
}

TEST_F(LocalCopyTest, EmployeesAndPinHashesFollowTheServer) {
    m_copy.KeepEmployees(
        {{{9001, "Mina Hart", true}, "$argon2id$hash"}, {{1001, "Avery Stone", false}, ""}});
    EXPECT_EQ(m_copy.FindEmployee(1001), (orvane::Employee{1001, "Avery Stone", false}));
    EXPECT_EQ(m_copy.PinHash(9001), "$argon2id$hash");
    // One employee read again keeps the hash it was not given; a manager no longer one has none.
    m_copy.KeepEmployee({9001, "Mina Hart-Stone", true});
    EXPECT_EQ(m_copy.PinHash(9001), "$argon2id$hash");
    m_copy.KeepEmployee({9001, "Mina Hart-Stone", false});
    EXPECT_EQ(m_copy.PinHash(9001), "");
    m_copy.ForgetEmployee(1001);
    EXPECT_FALSE(m_copy.FindEmployee(1001));
    // A whole list replaces whoever is not on it.
    m_copy.KeepEmployees({{{42, "New Hire", false}, ""}});
    EXPECT_EQ(m_copy.Employees(),
              (std::vector<orvane::KnownEmployee>{{{42, "New Hire", false}, ""}}));
}

// A server that stops answering this test's database, and comes back.
class LostServer : public PostgresTest {
  protected:
    void SetUp() override {
        PostgresTest::SetUp();
        if (m_clock)
            m_clock->KeepLostPunchesIn(m_folder / "punch-queue.db");
    }

    // A clock on `uri` that keeps the punches it cannot store.
    std::unique_ptr<orvane::ClockDatabase> OpenClock(const std::string& uri) const {
        auto clock = std::make_unique<orvane::ClockDatabase>(uri);
        clock->KeepLostPunchesIn(m_folder / "punch-queue.db");
        return clock;
    }

    orvane::StoreResult Punch(const char* type, bool in, double time, int32_t card = 1204) {
        return m_clock->StorePunch(OnePunch(card, type, in, 46360, time));
    }
    std::vector<std::string> Stored() const { return StoredRows(*m_clock, 1204); }

    TempFolder m_folder;
};

TEST_F(LostServer, PunchWhoseConnectionDropsIsKeptThenStoredExactlyOnce) {
    ASSERT_EQ(Punch("I", true, 8.0 / 24), orvane::StoreResult::Stored);
    // A second connection holds the card's lock, so that the clock's out waits inside its
    // transaction, and ends the clock's connection there.
    orvane::pg::Connection other(m_server.uri());
    other.Exec("SELECT pg_advisory_lock(2, 1204)", "test");
    std::optional<orvane::StoreResult> result;
    std::thread clock([&] { result = Punch("O", false, 12.0 / 24); });
    std::string waiting_pid;
    for (int poll = 0; poll < 100000 && waiting_pid.empty(); ++poll) {
        const auto found = other.Run(
            "SELECT pid FROM pg_locks WHERE locktype = 'advisory' AND NOT granted", {}, "test");
        if (orvane::pg::Rows(found.get()) == 1)
            waiting_pid = orvane::pg::TextAt(found.get(), 0, 0);
    }
    if (!waiting_pid.empty())
        other.Exec(("SELECT pg_terminate_backend(" + waiting_pid + ")").c_str(), "test");
    clock.join();
    other.Exec("SELECT pg_advisory_unlock(2, 1204)", "test");
    ASSERT_FALSE(waiting_pid.empty()) << "the clock never waited for the card's lock";
    EXPECT_EQ(result, orvane::StoreResult::Queued);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"I 08:00 -"}));  // nothing half-stored
    const auto waiting = orvane::PunchQueue(m_folder / "punch-queue.db").Waiting();
    ASSERT_EQ(waiting.size(), 1u);

    const auto sent = m_clock->SendQueued();
    EXPECT_EQ(sent.sent, 1u);
    EXPECT_EQ(sent.waiting, 0u);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"O 08:00 12:00"}));
    EXPECT_TRUE(m_clock->Queued().empty());

    // The clock stopped after the server stored the punch and before it crossed it off: it
    // sends it again, and the server, knowing its identity, does not store it twice.
    orvane::PunchQueue(m_folder / "punch-queue.db").Add(waiting[0].identity, waiting[0].punch);
    EXPECT_EQ(m_clock->SendQueued().sent, 1u);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"O 08:00 12:00"}));
}

// Each punch arrives with every field it was kept with and who entered it.
TEST_F(LostServer, PunchesKeptWhileTheServerIsAwayAreSentInOrderWhenItIsBack) {
    m_server.Refuse();
    // A clock that starts while the server is away starts all the same.
    m_clock = OpenClock(m_server.uri());
    auto lunch = OnePunch(1204, "O", false, 46360, 0.5), jury = OnePunch(1204, "P", true, 46361, 0);
    lunch.extras = {OnePunch(1204, "LO", true, 46360, 0.5).own};
    lunch.extras[0]->Item("Notes")->SetValue(platform::Variant("dentist"));
    lunch.entered_by = orvane::ManagerEntry{9001, platform::Date{46360.75}, "door"};
    jury.own->Item("Notes")->SetValue(platform::Variant("Jury Duty"));
    jury.own->Item("Personal")->SetValue(platform::Variant(7.5));
    for (const auto& write : {OnePunch(1204, "I", true, 46360, 8.0 / 24), lunch,
                              OnePunch(1204, "I", true, 46360, 13.0 / 24), jury})
        EXPECT_EQ(m_clock->StorePunch(write), orvane::StoreResult::Queued);
    EXPECT_EQ(m_clock->SendQueued().waiting, 4u);
    m_server.Return();
    // The next punch sends the waiting ones first, so that its out pairs with the latest in.
    EXPECT_EQ(Punch("O", false, 17.0 / 24), orvane::StoreResult::Stored);
    EXPECT_EQ(StoredRows(*m_clock, 1204, true),
              (std::vector<std::string>{"1204 O 08:00 12:00 on 12/4/2026 12/4/2026 []",
                                        "1204 LO 12:00 - on 12/4/2026 - [dentist]",
                                        "1204 O 13:00 17:00 on 12/4/2026 12/4/2026 []",
                                        "1204 P 00:00 - on 12/5/2026 - [Jury Duty] Personal 7.5"}));
    const auto entries = m_clock->ManagerEntries();
    EXPECT_EQ(entries.size(), 2u);
    for (const auto& entered : entries)
        EXPECT_EQ(entered.entry, lunch.entered_by);
    EXPECT_TRUE(m_clock->Queued().empty());
}

// Employees added and changed at another clock reach this clock's copy when it refreshes it,
// and answer cards and PINs while the server is away; a card the copy lacks is still refused.
TEST_F(LostServer, CopyOfTheEmployeesAnswersWhileTheServerIsAway) {
    orvane::ClockDatabase office(m_server.uri());
    office.AddEmployee({1204, "Avery Stone", false});
    office.AddEmployee({9001, "Mina Hart", true}, "2468");
    office.AddEmployee({77, "Leaves Soon", false});
    ASSERT_TRUE(m_clock->RefreshLocalCopy());
    office.RemoveEmployee(77);
    ASSERT_TRUE(m_clock->RefreshLocalCopy());
    // A PIN changed at another clock reaches this clock's copy when this clock reads it.
    office.SetManagerPin(9001, "1357");
    ASSERT_TRUE(m_clock->HasManagerPin(9001));

    m_server.Refuse();
    EXPECT_FALSE(m_clock->RefreshLocalCopy());
    EXPECT_EQ(m_clock->FindEmployee(1204), (orvane::Employee{1204, "Avery Stone", false}));
    EXPECT_TRUE(m_clock->Away());
    EXPECT_TRUE(m_clock->HasManagerPin(9001));
    EXPECT_TRUE(m_clock->VerifyManagerPin(9001, "1357"));
    EXPECT_FALSE(m_clock->VerifyManagerPin(9001, "2468"));
    EXPECT_FALSE(m_clock->HasManagerPin(1204));
    EXPECT_EQ(ErrorNumberOf([&] { m_clock->FindEmployee(77); }), 3151);

    // The copy outlasts the clock: a clock started while the server is away knows them too.
    m_clock = OpenClock(m_server.uri());
    EXPECT_EQ(m_clock->FindEmployee(9001), (orvane::Employee{9001, "Mina Hart", true}));
    EXPECT_TRUE(m_clock->VerifyManagerPin(9001, "1357"));
}

// The automatic punch's lookup through the global object's database: from the server while it
// answers, and from the clock's copy (the rows it last read and its own punches) while not.
TEST_F(LostServer, LookupIsAnsweredFromWhatTheClockKnowsWhileTheServerIsAway) {
    const auto last_punch = [&](orvane::EngineDatabase& database, int32_t card) {
        const auto rows = database.Execute(AutomaticPunchLookup(card));
        return FromVBool(rows->Eof()) ? std::string("none")
                                      : rows->Fields("Punch Type")->Value().to_text();
    };
    // Card 7's in is read back from the server; card 8's break is known only as this clock's
    // own punch.
    ASSERT_EQ(Punch("I", true, 0.25, 7), orvane::StoreResult::Stored);
    ASSERT_EQ(m_clock->Rows(7).size(), 1u);
    ASSERT_EQ(Punch("BO", true, 0.3, 8), orvane::StoreResult::Stored);
    orvane::EngineDatabase database;
    database.AnswerWhileAwayFrom(m_folder / "punch-queue.db");
    database.Open(m_server.uri());

    m_server.Refuse();
    EXPECT_EQ(last_punch(database, 7), "I");
    EXPECT_EQ(last_punch(database, 8), "BO");
    EXPECT_EQ(last_punch(database, 9), "none");
    // A punch kept while the server is away is the latest the clock knows.
    ASSERT_EQ(Punch("O", false, 0.4, 7), orvane::StoreResult::Queued);
    EXPECT_EQ(last_punch(database, 7), "O");
    EXPECT_EQ(database.answers_while_away(), 4u);

    m_server.Return();
    EXPECT_EQ(last_punch(database, 7), "I");  // the server's, the out still waiting
    EXPECT_EQ(database.answers_while_away(), 4u);
    EXPECT_EQ(m_clock->SendQueued().sent, 1u);
    EXPECT_EQ(last_punch(database, 7), "O");
}

// A server that stops answering this test's database, reached through the tests' TCP relay (a
// black hole, or a server that restarted).
class UnansweringServer : public LostServer {
  protected:
    void SetUp() override {
        LostServer::SetUp();
        if (!m_clock)
            return;
        m_relay = std::make_unique<PostgresRelay>(m_server.uri());
        m_clock = OpenClock(m_relay->uri());
        m_clock->AddEmployee({1204, "Avery Stone", false});
        ASSERT_TRUE(m_clock->RefreshLocalCopy());
        ASSERT_EQ(Punch("I", true, 8.0 / 24), orvane::StoreResult::Stored);
    }
    // The clock goes before the relay it talks through.
    void TearDown() override { m_clock.reset(); }

    std::unique_ptr<PostgresRelay> m_relay;
};

// A card read and a punch as a kiosk makes them, on a live connection whose server went silent
// and on a clock that connects anew to a server that accepts and never answers: the card is
// answered from the clock's copy and the punch is kept within the deadline, and once the server
// answers again every kept punch is stored exactly once.
TEST_F(UnansweringServer, PunchesAreKeptWithinTheDeadlineAndStoredOnceWhenItAnswers) {
    for (const bool live_connection : {true, false}) {
        SCOPED_TRACE(live_connection ? "silent live connection" : "new connection, no answer");
        m_relay->Set(PostgresRelay::Mode::BlackHole);
        if (!live_connection)
            m_clock = OpenClock(m_relay->uri());
        EXPECT_EQ(m_clock->FindEmployee(1204), (orvane::Employee{1204, "Avery Stone", false}));
        EXPECT_TRUE(m_clock->Away());
        m_clock->RowsBetween(1204, platform::Date{46359}, platform::Date{46361});
        const double time = live_connection ? 12.0 / 24 : 13.0 / 24;
        EXPECT_EQ(Punch(live_connection ? "O" : "I", !live_connection, time),
                  orvane::StoreResult::Queued);

        m_relay->Set(PostgresRelay::Mode::Forward);
        // The clock as it starts again (or the queue command) sends what was kept.
        m_clock = OpenClock(m_relay->uri());
        EXPECT_EQ(m_clock->SendQueued().sent, 1u);
        EXPECT_TRUE(m_clock->Queued().empty());
    }
    EXPECT_EQ(Stored(), (std::vector<std::string>{"O 08:00 12:00", "I 13:00 -"}));
}

// The automatic punch's lookup on a live connection whose server went silent gives up at its
// deadline and is answered from the clock's copy.
TEST_F(UnansweringServer, LookupGivesUpAtItsDeadlineForTheCopy) {
    orvane::EngineDatabase lookup;
    lookup.AnswerWhileAwayFrom(m_folder / "punch-queue.db");
    lookup.SetDeadline(std::chrono::seconds(1));
    lookup.Open(m_relay->uri());
    const auto last_punch = [&] {
        const auto rows =
            lookup.Execute("SELECT [Punch Type] FROM [Clock Data Table] WHERE [Card ID]=1204");
        return rows->Fields("Punch Type")->Value().to_text();
    };
    ASSERT_EQ(last_punch(), "I");
    // Bounded, so that a lookup that waits for the server fails late instead of hanging.
    m_relay->BlackHoleFor(std::chrono::seconds(10));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(last_punch(), "I");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(lookup.answers_while_away(), 1u);
    EXPECT_LT(took.count(), 2.5) << "a lookup with a 1 s deadline";
}

// A connection to a silent server gives up at its deadline, whatever it was doing, and says the
// connection failed; it is not left half-open for the next statement.
TEST_F(UnansweringServer, ConnectionGivesUpAtItsDeadline) {
    orvane::pg::Connection connection(m_relay->uri());
    m_relay->Set(PostgresRelay::Mode::BlackHole);
    connection.SetDeadline(std::chrono::steady_clock::now());
    EXPECT_EQ(ErrorNumberOf([&] { connection.Run("SELECT 1", {}, "test"); }),
              orvane::dberr::kConnectionFailed);
    EXPECT_TRUE(connection.TimedOut());
    EXPECT_TRUE(connection.Lost());
    EXPECT_FALSE(connection.TryExec("ROLLBACK"));
    EXPECT_EQ(ErrorNumberOf([&] {
                  orvane::pg::Connection(m_relay->uri(), std::chrono::steady_clock::now());
              }),
              orvane::dberr::kConnectionFailed);
}

// A server that restarted closed the clock's connection: the next read makes a new one at once
// instead of answering from the copy or refusing the card.
TEST_F(UnansweringServer, FirstReadAfterADroppedConnectionReconnects) {
    m_relay->Drop();
    EXPECT_EQ(m_clock->FindEmployee(1204), (orvane::Employee{1204, "Avery Stone", false}));
    EXPECT_FALSE(m_clock->Away());
    m_relay->Drop();
    EXPECT_EQ(m_clock->Rows(1204).size(), 1u);
    EXPECT_FALSE(m_clock->Away());
}

}  // namespace
