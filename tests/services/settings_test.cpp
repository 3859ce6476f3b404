#include "services/settings.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>";

ino_t InodeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class Settings : public ::testing::Test {
protected:
    std::string Cfg() const { return m_dir.str() + "/cfg.xml"; }
    TempDir m_dir;
};

TEST_F(Settings, MissingFileStartsFresh) {
    std::string value = "default";
    EXPECT_FALSE(ReadConfigValue(Cfg(), "projpath", &value, nullptr));
    EXPECT_EQ(value, "default");
    std::string text = ReadFileBytes(Cfg());
    EXPECT_EQ(text.rfind(kDeclaration, 0), 0u) << text;
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.LoadFile(Cfg().c_str()), tinyxml2::XML_SUCCESS);
    ASSERT_NE(doc.RootElement(), nullptr);
    EXPECT_STREQ(doc.RootElement()->Name(), "config");
    EXPECT_EQ(doc.RootElement()->FirstChildElement(), nullptr);
}

TEST_F(Settings, BrokenFilesAreKeptAsideTable) {
    const std::string broken[] = {
        "",
        "garbage",
        kDeclaration,                      // declaration only, no root
        "<?xml version=\"1.0\"?><config>", // cut off
        "<config><node key=\"a\" val=\"1\"></config>",
        std::string("\0\x01\xFF<", 4),
    };
    for (const auto& bytes : broken) {
        WriteFileBytes(Cfg(), bytes);
        ASSERT_TRUE(WriteConfigValue(Cfg(), "projpath", "/home/u/项目", 0));
        EXPECT_EQ(ReadFileBytes(Cfg() + ".bad"), bytes);
        std::string value;
        ASSERT_TRUE(ReadConfigValue(Cfg(), "projpath", &value, nullptr));
        EXPECT_EQ(value, "/home/u/项目");
        fs::remove(Cfg());
        fs::remove(Cfg() + ".bad");
    }
}

TEST_F(Settings, StoreReportsTheReset) {
    WriteFileBytes(Cfg(), "not xml");
    CXml store;
    ASSERT_TRUE(store.Load(Cfg().c_str()));
    EXPECT_TRUE(store.WasReset());
    EXPECT_TRUE(store.IsChanged());
}

TEST_F(Settings, WritesAndReadsValues) {
    struct Case {
        std::string key, value;
    } cases[] = {
        {"projpath", "/home/u/my projects/脚本"},
        {"dictpath", "/a/dict.txt"},
        {"quotes", "a \"b\" <c> & 'd'"},
        {"empty", ""},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(WriteConfigValue(Cfg(), c.key, c.value, 0)) << c.key;
    for (const auto& c : cases) {
        std::string value = "?";
        int type = -1;
        ASSERT_TRUE(ReadConfigValue(Cfg(), c.key, &value, &type)) << c.key;
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(type, 0);
    }
}

TEST_F(Settings, ExistingKeyChangesOnlyItsValue) {
    WriteFileBytes(Cfg(), std::string(kDeclaration) + "<config findstr=\"a|b\" replacestr=\"c\">"
                                                      "<node key=\"k\" val=\"old\" type=\"7\"/>"
                                                      "<node key=\"k\" val=\"second\" type=\"1\"/>"
                                                      "<other/>"
                                                      "</config>");
    ASSERT_TRUE(WriteConfigValue(Cfg(), "k", "new", 0));
    ASSERT_TRUE(WriteConfigValue(Cfg(), "added", "x", 0));
    std::string value;
    int type = 0;
    ASSERT_TRUE(ReadConfigValue(Cfg(), "k", &value, &type));
    EXPECT_EQ(value, "new"); // the first node of a key is read and written
    EXPECT_EQ(type, 7);      // its type stays

    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.LoadFile(Cfg().c_str()), tinyxml2::XML_SUCCESS);
    tinyxml2::XMLElement* root = doc.RootElement();
    EXPECT_STREQ(root->Attribute("findstr"), "a|b"); // the root's attributes survive
    EXPECT_STREQ(root->Attribute("replacestr"), "c");
    tinyxml2::XMLElement* last = root->LastChildElement();
    EXPECT_STREQ(last->Name(), "node");
    EXPECT_STREQ(last->Attribute("key"), "added");
    EXPECT_STREQ(last->Attribute("type"), "0");
    EXPECT_STREQ(root->FirstChildElement("node")->NextSiblingElement()->Attribute("val"), "second");
}

TEST_F(Settings, HandEditedNodes) {
    WriteFileBytes(Cfg(), std::string(kDeclaration) +
                              "<config><node val=\"nokey\"/><node key=\"noval\"/>"
                              "<node key=\"badtype\" val=\"v\" type=\"12abc\"/>"
                              "<node key=\"gbk\" val=\"\xD6\xD0\"/></config>");
    std::string value = "?";
    int type = -1;
    ASSERT_TRUE(ReadConfigValue(Cfg(), "noval", &value, &type));
    EXPECT_EQ(value, "");
    EXPECT_EQ(type, 0);
    EXPECT_FALSE(ReadConfigValue(Cfg(), "", &value, nullptr)); // keyless nodes are skipped
    ASSERT_TRUE(ReadConfigValue(Cfg(), "badtype", &value, &type));
    EXPECT_EQ(type, 12);
    ASSERT_TRUE(ReadConfigValue(Cfg(), "gbk", &value, nullptr));
    EXPECT_EQ(value, "中"); // a value saved in GBK reads as UTF-8
}

TEST_F(Settings, WritesOnlyWhenSomethingChanged) {
    ASSERT_TRUE(WriteConfigValue(Cfg(), "k", "v", 0));
    ino_t before = InodeOf(Cfg());
    std::string content = ReadFileBytes(Cfg());
    std::string value;
    EXPECT_FALSE(ReadConfigValue(Cfg(), "absent", &value, nullptr));
    EXPECT_TRUE(ReadConfigValue(Cfg(), "k", &value, nullptr));
    EXPECT_TRUE(WriteConfigValue(Cfg(), "k", "v", 0)); // same value
    EXPECT_EQ(InodeOf(Cfg()), before);                 // every write replaces the inode
    EXPECT_EQ(ReadFileBytes(Cfg()), content);
    EXPECT_TRUE(WriteConfigValue(Cfg(), "k", "w", 0));
    EXPECT_NE(InodeOf(Cfg()), before);
}

TEST_F(Settings, UnwritableFileReportsFailure) {
    // A settings path whose folder is a file: nothing can be created there.
    WriteFileBytes(m_dir / "plain", "x");
    std::string cfg = m_dir.str() + "/plain/cfg.xml";
    EXPECT_FALSE(WriteConfigValue(cfg, "k", "v", 0));
    std::string value = "kept";
    EXPECT_FALSE(ReadConfigValue(cfg, "k", &value, nullptr));
    EXPECT_EQ(value, "kept");
    CXml store;
    EXPECT_FALSE(store.Load(nullptr));
    store.SetValue("k", "v", 0); // unloaded: nothing happens
    EXPECT_FALSE(store.GetValue("k", &value, nullptr));
    EXPECT_EQ(store.Root(), nullptr);
}

TEST_F(Settings, ConcurrentWritersLoseNothing) {
    constexpr int kThreads = 8, kKeys = 20;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int k = 0; k < kKeys; ++k) {
                std::string key = "t" + std::to_string(t) + "k" + std::to_string(k);
                EXPECT_TRUE(WriteConfigValue(Cfg(), key, key + "-value", 0));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeys; ++k) {
            std::string key = "t" + std::to_string(t) + "k" + std::to_string(k);
            std::string value;
            ASSERT_TRUE(ReadConfigValue(Cfg(), key, &value, nullptr)) << key;
            EXPECT_EQ(value, key + "-value");
        }
    }
}

TEST_F(Settings, FindDialogAttributesThroughTheStore) {
    {
        std::lock_guard<std::recursive_mutex> guard(GetConfigLock());
        CXml store;
        ASSERT_TRUE(store.Load(Cfg().c_str()));
        store.Root()->SetAttribute("findstr", "foo|bar");
        store.MarkChanged();
    }
    ASSERT_TRUE(WriteConfigValue(Cfg(), "k", "v", 0));
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.LoadFile(Cfg().c_str()), tinyxml2::XML_SUCCESS);
    EXPECT_STREQ(doc.RootElement()->Attribute("findstr"), "foo|bar");
}

} // namespace
