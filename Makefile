# The newcomer's commands: `make demo` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build test sanitize tsan fuzz demo run bench clean format

deps:
	@bash scripts/install-deps

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer, in its own build tree.
# Any finding stops the process it is in, so the test fails; known library leaks are suppressed
# (scripts/sanitizers, each with its reason).
SANITIZE_BUILD ?= build-asan
# SDL's offscreen windows load Mesa's EGL driver and unload it at exit, and LeakSanitizer cannot name
# (so cannot suppress) what the unloaded driver kept; with no EGL vendor listed, SDL draws in software.
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/sanitizers/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	__EGL_VENDOR_LIBRARY_FILENAMES=/dev/null

sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQELT_SANITIZE=address,undefined \
		-DQELT_BENCHMARKS=OFF
	$(SANITIZE_ENV) cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)

# The whole suite under ThreadSanitizer, in its own build tree, for developers (CI does not run it:
# its suite alone costs about eight times the normal suite's CPU time). The suppressions are only
# libraries not built with it (scripts/sanitizers/tsan.supp, each with its reason); any report fails
# the test it is in.
TSAN_BUILD ?= build-tsan
TSAN_ENV = TSAN_OPTIONS="suppressions=$(CURDIR)/scripts/sanitizers/tsan.supp second_deadlock_stack=1" \
	__EGL_VENDOR_LIBRARY_FILENAMES=/dev/null

tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQELT_SANITIZE=thread -DQELT_BENCHMARKS=OFF
	$(TSAN_ENV) cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && $(TSAN_ENV) ctest --output-on-failure -j $(JOBS)

# libFuzzer targets (clang) for the loaders of outside input, in their own build tree; each runs
# FUZZ_SECONDS on a working copy of its seeds in fuzz/corpus/.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZERS = fuzz_scene_file fuzz_song fuzz_picture fuzz_svg

fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
		-DCMAKE_CXX_COMPILER=clang++-14 -DQELT_SANITIZE=address,undefined,fuzzer-no-link -DQELT_FUZZ=ON \
		-DQELT_BENCHMARKS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZERS)
	bash scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZERS)

demo: build
	@bash scripts/demo $(BUILD)

run: build
	$(BUILD)/qelt

bench: build
	@bash bench/run $(BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
