# The two commands of the README: `make play` and `make test`. Each installs what is missing first.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
FUZZ_DIR := build/fuzz
WEB_DIR := build/web
PLAY_ARGS ?=
# all: clang-tidy over every product source; changed: over those the last commit changed.
LINT_SCOPE ?= all

.PHONY: all bootstrap play test lint bench fuzz format release-build test-build web clean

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

# clang-format over every tracked C++ file, clang-tidy over the product's sources (checks in .clang-tidy).
lint: test-build
	@bash scripts/bootstrap lint
	@bash scripts/lint $(TEST_DIR) $(LINT_SCOPE)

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

fuzz:
	@bash scripts/bootstrap fuzz
	@CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGORLANTH_FUZZ=ON -DGORLANTH_TESTS=OFF -DGORLANTH_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS)
	bash scripts/run-fuzz $(FUZZ_DIR)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
