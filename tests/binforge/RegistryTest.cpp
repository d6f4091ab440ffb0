// The record registry: find or create by kind and id, duplicate definitions, the
// listing order, typed kinds and chain loops.
#include <gtest/gtest.h>

#include <algorithm>

#include "binforge/ObjectRegistry.h"

using namespace binforge;

namespace {

// Each test starts with an empty registry and a count of zero. The handler captures the fixture
// itself, so "stops" counts how often the registry asks its reader to stop.
struct RegistryFixture : ::testing::Test {
  ObjectRegistry reg;
  int stops = 0;
  void SetUp() override {
    reg.SetStopHandler([this] { ++stops; });
  }
};

TEST_F(RegistryFixture, ReferenceThenDefinitionIsOneRecord) {
  // The flag tells the two uses apart: false only refers to the record, true defines it. The
  // reference comes first here, so the definition must fill the record that the reference already
  // made.
  String* ref = reg.GetOrCreateString(7, false);
  String* def = reg.GetOrCreateString(7, true);
  EXPECT_EQ(ref, def);
  EXPECT_EQ(def->typeCode, TYPE_STRING);
  EXPECT_EQ(def->getXmlId(), 7);
  EXPECT_FALSE(reg.HasError());
  // Labels and texts share one id space.
  EXPECT_EQ(reg.GetOrCreateLabel(7, false), def);
  // Three calls asked for id 7, one of them as a label, and the count must still be one record.
  EXPECT_EQ(reg.Count(Kind::Text), 1u);
}

TEST(Registry, DefinedTwiceMessagesPerKind) {
  using Get = void (*)(ObjectRegistry&, uint32_t, bool);
  // The lambdas capture nothing, so they convert to the plain function pointer "Get" and one loop
  // can drive getters with different return types.
  struct Case {
    const char* kind;
    Get get;
    const char* message;
  } cases[] = {
      {"module", [](ObjectRegistry& r, uint32_t id, bool d) { r.GetOrCreateModule(id, d); },
       "Module with id = 5 is initialized again.\n"},
      {"page", [](ObjectRegistry& r, uint32_t id, bool d) { r.GetOrCreatePage(id, d); },
       "Page with id = 5 is initialized again.\n"},
      {"string", [](ObjectRegistry& r, uint32_t id, bool d) { r.GetOrCreateString(id, d); },
       "String with id = 5 is initialized again.\n"},
      {"label", [](ObjectRegistry& r, uint32_t id, bool d) { r.GetOrCreateLabel(id, d); },
       "Label with id = 5 is initialized again.\n"},
      {"module data",
       [](ObjectRegistry& r, uint32_t id, bool d) { r.GetOrCreateModuleExtData(id, d); },
       "Moduleextdata with id = 5 is initialized again.\n"},
  };
  for (const auto& c : cases) {
    // A fresh registry per case keeps the message of one kind from standing in for the next one.
    ObjectRegistry reg;
    c.get(reg, 5, false);
    c.get(reg, 5, true);
    EXPECT_FALSE(reg.HasError()) << c.kind << ": a reference does not define";
    c.get(reg, 5, true);
    EXPECT_EQ(reg.GetErrorText(), c.message) << c.kind;
  }
}

TEST_F(RegistryFixture, ErrorStopsTheReaderAndLastMessageWins) {
  reg.GetOrCreatePage(1, true);
  reg.GetOrCreatePage(1, true);
  // The first definition of page 1 stops nothing; only the second one calls the handler.
  EXPECT_EQ(stops, 1);
  reg.GetOrCreateModule(2, true);
  reg.GetOrCreateModule(2, true);
  EXPECT_EQ(stops, 2);
  EXPECT_EQ(reg.GetErrorText(), "Module with id = 2 is initialized again.\n");
}

// The bucket is (id >> 4) % 257. Buckets are listed upwards and the newest record comes first
// inside one: 1, 2, 3 share bucket 0 and come out as 3, 2, 1, while 1 and 16 lie in buckets 0 and
// 1 and keep that order however they were created.
TEST_F(RegistryFixture, ListingOrderFollowsTheBuckets) {
  struct Case {
    std::vector<uint32_t> created;
    std::vector<uint32_t> listed;
  } cases[] = {
      {{1, 2, 3}, {3, 2, 1}},         {{1, 16}, {1, 16}}, {{16, 1}, {1, 16}},
      {{0, 15, 4112}, {4112, 15, 0}},  // 4112 >> 4 = 257, bucket 0 again
      {{32, 17, 2}, {2, 17, 32}},
  };
  for (const auto& c : cases) {
    ObjectRegistry r;
    for (uint32_t id : c.created) r.GetOrCreateModule(id, true);
    std::vector<uint32_t> got;
    for (CFObject* o : r.List(Kind::Module)) got.push_back(static_cast<uint32_t>(o->getXmlId()));
    EXPECT_EQ(got, c.listed);
  }
}

// Many records with ids dense and sparse, the largest ids, and ids that lie beyond
// the directly indexed range when created and inside it once the count has grown:
// each id finds its own record again, and the listing keeps its order.
TEST(Registry, ManyRecordsDenseAndSparseIds) {
  std::vector<uint32_t> ids;
  // The three groups of ids must not meet, since a repeated definition is an error. These are all
  // odd (200001 plus an even step), the dense ones are multiples of 4 up to 400000, and 0xFFFFFFFE
  // is even but no multiple of 4. The dense ids pass the first 26 sparse ones, from 200001 to
  // 397951.
  for (uint32_t i = 0; i < 3000; ++i) ids.push_back(200001 + 7918 * i);  // sparse, odd
  ids.push_back(0xFFFFFFFFu);
  ids.push_back(0xFFFFFFFEu);
  for (uint32_t i = 0; i < 100000; ++i) ids.push_back(4 * i + 4);  // dense, overtakes some
  ObjectRegistry reg;
  std::vector<String*> made;
  for (uint32_t id : ids) made.push_back(reg.GetOrCreateString(id, true));
  ASSERT_FALSE(reg.HasError());
  ASSERT_EQ(reg.Count(Kind::Text), ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    ASSERT_EQ(reg.GetOrCreateString(ids[i], false), made[i]) << ids[i];
    // The getter returns a signed number, so id 0xFFFFFFFF has to compare equal to -1.
    ASSERT_EQ(made[i]->getXmlId(), static_cast<int32_t>(ids[i]));
  }
  EXPECT_EQ(reg.Count(Kind::Text), ids.size()) << "finding creates nothing";
  // No action was created here, so the lookup must return null and set the error text. It stands
  // after the checks that need a registry without an error.
  EXPECT_EQ(reg.GetAction(2), nullptr);
  EXPECT_EQ(reg.GetErrorText(), "Uninitialised action requested with id = 2.\n");
  // Ascending (id >> 4) % 257, the newest first inside a group.
  std::vector<size_t> order(ids.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // A higher index means a later creation, so "a > b" puts the newest first. Two different indexes
  // never tie. For example 4112 falls into bucket 0 like 12, 8 and 4, and is listed before them
  // because it was made later.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const uint32_t ga = (ids[a] >> 4) % 257, gb = (ids[b] >> 4) % 257;
    return ga != gb ? ga < gb : a > b;
  });
  const std::vector<CFObject*> listed = reg.List(Kind::Text);
  ASSERT_EQ(listed.size(), ids.size());
  for (size_t i = 0; i < order.size(); ++i) ASSERT_EQ(listed[i], made[order[i]]) << i;
}

// Two test classes stand for record classes of a typed kind.
struct ClassA : CFObject {
  void accept(Visitor&) override {}
};
struct ClassB : CFObject {
  void accept(Visitor&) override {}
};

// Types 501 and 508 both make a ClassA and are registered with the same second value, 507 makes a
// ClassB with another. This gives the tests a pair of types that may replace each other and one
// that may not.
struct TypedFixture : RegistryFixture {
  void SetUp() override {
    RegistryFixture::SetUp();
    for (Kind k : {Kind::Item, Kind::Key, Kind::Action}) {
      reg.RegisterClass(k, {501, 1, [] { return std::make_unique<ClassA>(); }, "a %d\n"});
      reg.RegisterClass(k, {507, 2, [] { return std::make_unique<ClassB>(); }, "b %d\n"});
      reg.RegisterClass(k, {508, 1, [] { return std::make_unique<ClassA>(); }, "a %d\n"});
    }
  }
};

TEST_F(TypedFixture, DefinitionTakesTheTypeOfItsOwnClass) {
  CFObject* ref = reg.GetOrCreateTyped(Kind::Item, 9, 501, false);
  // The reference guessed 501 and the definition says 508. Both belong to ClassA, so the same
  // record stays valid for those who hold it and only its type code changes.
  CFObject* def = reg.GetOrCreateTyped(Kind::Item, 9, 508, true);
  EXPECT_EQ(ref, def);
  EXPECT_EQ(def->typeCode, 508);
  EXPECT_FALSE(reg.HasError());
}

TEST_F(TypedFixture, DefinitionOfAnotherClassIsAnError) {
  struct Case {
    Kind kind;
    const char* message;
  } cases[] = {
      {Kind::Item, "Item with id = 9 is defined as type 507"},
      {Kind::Key, "Key with id = 9 is defined as type 507"},
      {Kind::Action, "Action with id = 9 is defined as type 507"},
  };
  for (const auto& c : cases) {
    // Id 9 is used once in each kind without a clash, because every kind tested here has its own
    // ids.
    CFObject* ref = reg.GetOrCreateTyped(c.kind, 9, 501, false);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(reg.GetOrCreateTyped(c.kind, 9, 507, true), nullptr);
    // Only the start of the message is compared. It begins with the kind's name, so the text left
    // by the previous case cannot satisfy it.
    EXPECT_EQ(reg.GetErrorText().rfind(c.message, 0), 0u) << reg.GetErrorText();
    EXPECT_EQ(ref->typeCode, 501) << "the record keeps the type of its class";
  }
}

TEST_F(TypedFixture, TypedMessages) {
  struct Case {
    Kind kind;
    const char* twice;
    const char* unknown;
    const char* missing;
  } cases[] = {
      {Kind::Item, "Item with id = 4 is initialized again.\n", "Unknown item type 99.\n",
       "Uninitialised item requested with id = 6.\n"},
      {Kind::Key, "Key with id = 4 is initialized again.\n", "Unknown key type 99.\n",
       "Uninitialised key requested with ID 6.\n"},
      {Kind::Action,
       "Creation of action with id = 4 failed, because there exist already an action with this "
       "id.\n",
       "Unknown action type 99.\n", "Uninitialised action requested with id = 6.\n"},
  };
  for (const auto& c : cases) {
    // Each id has one role: 4 is defined twice, 5 is asked for with the unregistered type 99, and
    // 6 is never created.
    reg.GetOrCreateTyped(c.kind, 4, 501, true);
    EXPECT_EQ(reg.GetOrCreateTyped(c.kind, 4, 501, true), nullptr);
    EXPECT_EQ(reg.GetErrorText(), c.twice);
    EXPECT_EQ(reg.GetOrCreateTyped(c.kind, 5, 99, true), nullptr);
    EXPECT_EQ(reg.GetErrorText(), c.unknown);
    CFObject* found = c.kind == Kind::Item  ? reg.GetItem(6)
                      : c.kind == Kind::Key ? reg.GetKey(6)
                                            : reg.GetAction(6);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(reg.GetErrorText(), c.missing);
  }
  // The refused second definition must leave the first record in place and still findable.
  EXPECT_NE(reg.GetItem(4), nullptr);
}

TEST(RegistryChains, LoopingNextChainsAreErrors) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> nextOf;  // module -> next
    bool loops;
  } cases[] = {
      {"straight chain", {{1, 2}, {2, 3}}, false},
      {"self loop", {{1, 1}}, true},
      {"long loop", {{1, 2}, {2, 3}, {3, 1}}, true},
      {"tail into loop", {{9, 1}, {1, 2}, {2, 1}}, true},
      {"two chains join", {{1, 3}, {2, 3}, {3, 4}}, false},
  };
  for (const auto& c : cases) {
    for (bool pages : {false, true}) {
      ObjectRegistry r;
      // The records are made by reference only, so the chain check must also follow records that
      // were never defined.
      for (auto [from, to] : c.nextOf) {
        if (pages) {
          r.GetOrCreatePage(from, false)->next = r.GetOrCreatePage(to, false);
        } else {
          r.GetOrCreateModule(from, false)->next = r.GetOrCreateModule(to, false);
        }
      }
      // In the joining case 3 is reached from both 1 and 2, which must not count as a loop. In the
      // tail case 9 leads into a loop without being part of it, and that must still be found.
      EXPECT_EQ(r.CheckChains(), !c.loops) << c.name;
      if (c.loops) {
        EXPECT_NE(r.GetErrorText().find(pages ? "of page with id" : "of module with id"),
                  std::string::npos)
            << r.GetErrorText();
      }
    }
  }
}

}  // namespace
