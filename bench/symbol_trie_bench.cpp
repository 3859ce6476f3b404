// Prefix queries as completion runs them: the built-in library plus a project's plug-in trie of
// 10,000 functions. Peers: a sorted vector searched by binary search, and a plain linear scan.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "luamodel/symbol_library.h"
#include "resources/embedded_resources.h"

namespace {

const char* const kVerbs[] = {"get",  "set",   "find", "click", "wait", "load",  "save", "check",
                              "open", "close", "read", "write", "tap",  "swipe", "show", "hide"};
const char* const kNouns[] = {"Color", "Pic",    "Text", "Button", "Window", "Config", "Task",
                              "Item",  "Page",   "List", "Coin",   "Level",  "Map",    "Dialog",
                              "Hero",  "Reward", "Mail", "Shop",   "Team",   "Skill"};

std::vector<std::string> PluginNames() {
    std::vector<std::string> names;
    for (int i = 0; names.size() < 10000; ++i) {
        const std::string verb = kVerbs[i % 16];
        const std::string noun = kNouns[(i / 16) % 20];
        names.push_back(verb + noun + std::to_string(i / 320));
    }
    return names;
}

struct World {
    SymbolLibrary library;
    SymbolTrie plugin;
    // Every symbol of both sets, for the peers.
    std::vector<std::pair<std::u16string, Symbol*>> sorted;
    std::vector<Symbol> owned;

    World() {
        library.LoadBuiltinSymbols();
        for (const std::string& name : PluginNames()) {
            auto symbol = std::make_unique<Symbol>();
            symbol->kind = kSymbolPlugin;
            symbol->name = name;
            symbol->data = name + "()";
            plugin.Insert(SymbolKey(name), std::move(symbol));
        }
        for (const SymbolTrie* trie : {&library.Trie(), static_cast<const SymbolTrie*>(&plugin)})
            for (trie_data* p : trie->GetAll()) {
                auto* s = static_cast<Symbol*>(p);
                sorted.emplace_back(SymbolKey(s->name), s);
            }
        std::sort(sorted.begin(), sorted.end());
    }
};

World& TheWorld() {
    static World world;
    return world;
}

const char* const kPrefixes[] = {"", "g", "get", "getCo", "ta", "findColor", "zzz", "\xE6\x8C\x89"};

void ArgsOfPrefixes(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < static_cast<int>(std::size(kPrefixes)); ++i)
        b->Arg(i);
}

void BM_Trie(benchmark::State& state) {
    World& world = TheWorld();
    const std::string prefix = kPrefixes[state.range(0)];
    std::vector<Symbol*> list;
    for (auto _ : state) {
        list.clear();
        world.library.FindFunctionsByPrefix(prefix, list);
        FindSymbolsByPrefix(world.plugin, kSymbolPlugin, prefix, list);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetLabel("'" + prefix + "' -> " + std::to_string(list.size()));
}
BENCHMARK(BM_Trie)->Apply(ArgsOfPrefixes)->Unit(benchmark::kMicrosecond);

void BM_SortedVectorPeer(benchmark::State& state) {
    World& world = TheWorld();
    const std::u16string key = SymbolKey(kPrefixes[state.range(0)]);
    std::vector<Symbol*> list;
    for (auto _ : state) {
        list.clear();
        auto it =
            std::lower_bound(world.sorted.begin(), world.sorted.end(), key,
                             [](const auto& e, const std::u16string& k) { return e.first < k; });
        for (; it != world.sorted.end() && it->first.compare(0, key.size(), key) == 0; ++it)
            if (it->second->kind == kSymbolFunction || it->second->kind == kSymbolPlugin)
                list.push_back(it->second);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetLabel(std::to_string(list.size()));
}
BENCHMARK(BM_SortedVectorPeer)->Apply(ArgsOfPrefixes)->Unit(benchmark::kMicrosecond);

void BM_LinearScanPeer(benchmark::State& state) {
    World& world = TheWorld();
    const std::string prefix = kPrefixes[state.range(0)];
    std::vector<Symbol*> list;
    for (auto _ : state) {
        list.clear();
        for (const auto& entry : world.sorted) {
            Symbol* s = entry.second;
            if ((s->kind == kSymbolFunction || s->kind == kSymbolPlugin) &&
                s->name.compare(0, prefix.size(), prefix) == 0)
                list.push_back(s);
        }
        benchmark::DoNotOptimize(list.data());
    }
    state.SetLabel(std::to_string(list.size()));
}
BENCHMARK(BM_LinearScanPeer)->Apply(ArgsOfPrefixes)->Unit(benchmark::kMicrosecond);

// The trie walk alone, without the kind filter.
void BM_CollectPluginTrie(benchmark::State& state) {
    World& world = TheWorld();
    for (auto _ : state) {
        std::vector<trie_data*> all = world.plugin.GetAll();
        benchmark::DoNotOptimize(all.data());
    }
}
BENCHMARK(BM_CollectPluginTrie)->Unit(benchmark::kMicrosecond);

void BM_BuildPluginTrie(benchmark::State& state) {
    const std::vector<std::string> names = PluginNames();
    for (auto _ : state) {
        SymbolTrie trie;
        for (const std::string& name : names) {
            auto symbol = std::make_unique<Symbol>();
            symbol->name = name;
            trie.Insert(SymbolKey(name), std::move(symbol));
        }
        benchmark::DoNotOptimize(trie.size());
    }
}
BENCHMARK(BM_BuildPluginTrie)->Unit(benchmark::kMillisecond);

void BM_LoadBuiltinLibrary(benchmark::State& state) {
    for (auto _ : state) {
        SymbolTrie trie;
        LoadSymbolsInto(trie, FindEmbeddedResource("symbols.xml"));
        benchmark::DoNotOptimize(trie.size());
    }
}
BENCHMARK(BM_LoadBuiltinLibrary)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
