# The two commands of the README, and the builds behind them.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all configure build run test test-unit test-sanitize bench format-check clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

# Flags given on the command line reach a build directory that exists
# already too: it is configured again with them (they stay in its cache).
configure: $(BUILD)/CMakeCache.txt
ifneq ($(strip $(CMAKE_FLAGS)),)
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
endif

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Build and start the viewer on its built-in book in this terminal.
run: build
	./$(BUILD)/bookview $(ARGS)

# Build and run every test: unit tests, then the end-to-end tests in tmux.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-unit: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L unit

# The unit tests once more, built with AddressSanitizer and UBSan together.
test-sanitize:
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DBOOKVIEW_SANITIZE=ON -DBOOKVIEW_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS) -L unit

bench: build
	for b in $(BUILD)/bench/*_bench; do $$b; done

# Whether every tracked C++ file is laid out as .clang-format says; changes nothing.
format-check:
	git ls-files -z '*.cc' '*.h' | xargs -0 clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
