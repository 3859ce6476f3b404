# make run   - install what is missing, build, start the IDE with a stand-in device beside it
#              that adb lists (QUOBIN_STANDIN=0: the IDE alone)
# make test  - install what is missing, build, run every test (window tests under Xvfb),
#              then the headless libraries again under ASan/UBSan with their fuzz targets and
#              under ThreadSanitizer;
#              both builds make every compiler warning an error (WERROR=OFF to build anyway)
# make bench - build and run the benchmarks (the end-to-end ones in a network namespace of their own)
# make package - build the Debian package (build/quobin_VERSION_ARCH.deb)
BUILD     ?= build
SAN_BUILD ?= build-san
TSAN_BUILD ?= build-tsan
JOBS      ?= $(shell nproc)
CMAKE_GEN := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
# ccache makes rebuilds in other work trees and clean clones cheap
CMAKE_GEN += $(shell command -v ccache >/dev/null 2>&1 && echo "-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache")
XVFB      := xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp"
export NO_AT_BRIDGE := 1
export GDK_BACKEND  := x11
# Nothing run by make's tests or benchmarks reaches the update host (a test that wants the check
# points it at its own server).
test-main test-san test-tsan bench: export QUOBIN_UPDATE_URL := off

.PHONY: all deps build run test test-main test-san test-tsan bench package clean

# QUOBIN_WERROR of a build folder: set by the test targets, left as configured otherwise.
test test-main test-san test-tsan: WERROR ?= ON
define set_werror
	@[ -z "$(WERROR)" ] || grep -qx 'QUOBIN_WERROR:BOOL=$(WERROR)' $(1)/CMakeCache.txt || \
	    cmake -S . -B $(1) -DQUOBIN_WERROR=$(WERROR)
endef

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUOBIN_WERROR=$(or $(WERROR),OFF)

build: deps $(BUILD)/CMakeCache.txt
	$(call set_werror,$(BUILD))
	cmake --build $(BUILD) -j $(JOBS)

run: build
	scripts/run-ide $(BUILD)/bin

test: test-main test-san test-tsan

test-main: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-san: deps
	[ -f $(SAN_BUILD)/CMakeCache.txt ] || CC=clang CXX=clang++ cmake -S . -B $(SAN_BUILD) $(CMAKE_GEN) \
	    -DCMAKE_BUILD_TYPE=Debug -DQUOBIN_GUI=OFF -DQUOBIN_BENCH=OFF -DQUOBIN_SANITIZE=ON -DQUOBIN_FUZZ=ON \
	    -DQUOBIN_WERROR=$(WERROR)
	$(call set_werror,$(SAN_BUILD))
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS) -LE house

# The headless libraries' tests under ThreadSanitizer: a race between threads fails the run.
# Left out: single-threaded work that only repeats the other passes' checks ten times slower
# (20 MB through the encoder, the APK tools, the peer archivers' processes).
test-tsan: deps
	[ -f $(TSAN_BUILD)/CMakeCache.txt ] || CC=clang CXX=clang++ cmake -S . -B $(TSAN_BUILD) $(CMAKE_GEN) \
	    -DCMAKE_BUILD_TYPE=Debug -DQUOBIN_GUI=OFF -DQUOBIN_BENCH=OFF -DQUOBIN_TSAN=ON \
	    -DQUOBIN_WERROR=$(WERROR)
	$(call set_werror,$(TSAN_BUILD))
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	    ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) -L headless -LE confined \
	    -E '^(Deflate\.TwentyMegabytes|PublishTest\.|ZipPeerTest\.)'

bench: build
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; \
	    case $$b in *_e2e_bench) $(XVFB) scripts/in-private-net $$b || exit 1;; \
	    *) $(XVFB) $$b || exit 1;; esac; done

package: build
	cd $(BUILD) && cpack

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(TSAN_BUILD)
