# The two commands of the README: `make play` and `make test`. Each installs what is missing first.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
FUZZ_DIR := build/fuzz
WEB_DIR := build/web
TSAN_DIR := build/tsan
FUZZ_TARGETS := $(basename $(notdir $(wildcard fuzz/*_fuzz.cpp)))
PLAY_ARGS ?=
# all: clang-tidy over every product source; changed: over those a push changed (scripts/lint says how).
LINT_SCOPE ?= all

.PHONY: all bootstrap play test tsan lint bench fuzz fuzz-build fuzz-replay format release-build test-build web clean

all: release-build

# What each target installs is scripts/bootstrap's: `make play` only what building and playing need.
bootstrap:
	@bash scripts/bootstrap play

# BENCH=ON only from `make bench`: a plain release build builds no benches.
BENCH ?= OFF
release-build: bootstrap
	@cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DGORLANTH_TESTS=OFF -DGORLANTH_BENCH=$(BENCH) >/dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS)

test-build:
	@bash scripts/bootstrap $(if $(filter lint,$(MAKECMDGOALS)),lint,test)
	@cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGORLANTH_WERROR=ON -DGORLANTH_SANITIZE=ON -DGORLANTH_BENCH=OFF >/dev/null
	@cmake --build $(TEST_DIR) -j $(JOBS)

# The browser build: SDL2 and its companions from Debian's sources (built once per machine, cached outside
# the tree), then the game to WebAssembly; the site is $(WEB_DIR)/site.
web:
	@bash scripts/bootstrap web
	@deps="$$(bash scripts/web-deps)" && \
	  emcmake cmake -S . -B $(WEB_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DGORLANTH_WEB_DEPS="$$deps" >/dev/null
	@# emscripten's JavaScript optimiser needs Debian's node-acorn, which a node from elsewhere does not look for.
	@NODE_PATH=/usr/share/nodejs cmake --build $(WEB_DIR) -j $(JOBS)

play: release-build
	./$(RELEASE_DIR)/gorlanth $(PLAY_ARGS)

test: test-build web
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)

# The services server's tests and those of the game with the server inside it, under ThreadSanitizer, in a
# build folder of their own with only what they need. A race ends the run (and a spawned game's) at once.
tsan:
	@bash scripts/bootstrap tsan
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGORLANTH_TSAN=ON -DGORLANTH_BENCH=OFF >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target gorlanth_thread_tests
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ./$(TSAN_DIR)/gorlanth_thread_tests --gtest_brief=1

# clang-format over every tracked C++ file, clang-tidy over the product's sources (checks in .clang-tidy).
lint: test-build
	@bash scripts/bootstrap lint
	@JOBS=$(JOBS) bash scripts/lint $(TEST_DIR) $(LINT_SCOPE)

bench:
	@bash scripts/bootstrap bench
	@$(MAKE) --no-print-directory release-build BENCH=ON
	@# Every bench runs and prints its figures, whether or not an earlier one missed a target.
	-./$(RELEASE_DIR)/gorlanth_bench
	-./$(RELEASE_DIR)/gorlanth_net_bench
	-./$(RELEASE_DIR)/gorlanth_startup_bench
	-./$(RELEASE_DIR)/gorlanth_decoder_bench
	-./$(RELEASE_DIR)/gorlanth_console_bench
	-bash bench/services_vs_nginx $(RELEASE_DIR)
	-$(MAKE) --no-print-directory web && /usr/bin/python3 bench/web/web_bench.py $(RELEASE_DIR) $(WEB_DIR)/site
	-bash bench/services_on_postgres $(RELEASE_DIR)

fuzz-build:
	@bash scripts/bootstrap fuzz
	@CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGORLANTH_FUZZ=ON -DGORLANTH_TESTS=OFF -DGORLANTH_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(FUZZ_TARGETS)

fuzz: fuzz-build
	bash scripts/run-fuzz $(FUZZ_DIR)

# Each fuzz target once over every input of its seed corpus (fuzz/corpus): seconds, for CI.
fuzz-replay: fuzz-build
	GORLANTH_FUZZ_REPLAY=1 bash scripts/run-fuzz $(FUZZ_DIR)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
