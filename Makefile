# The newcomer's commands: `make demo` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build test sanitize demo run bench clean format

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
