# Front door over CMake. `make run` and `make test` install whatever Debian
# packages are missing, build, then start the program or run every test.
# `make run` builds only what the program needs and opens the sample scene the
# build writes (build/samples/teapot.kiv); `make run ARGS="scene.kiv"` opens
# another one instead. `make test` builds everything.
BUILD      ?= build
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
# The build's counter, with how far along it is.
space := $(subst ,, )
export NINJA_STATUS ?= [%f/%t %p]$(space)

.PHONY: deps configure build program run test sanitize tsan fuzz bench soak walk-check clean

deps:
	@bash scripts/install-deps.sh

# A build folder is configured once; after that the build tool re-runs CMake
# itself whenever a CMake file changed. `make configure` configures again.
$(BUILD)/build.ninja:
	@bash scripts/install-deps.sh
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

build: deps $(BUILD)/build.ninja
	@cmake --build $(BUILD) -j $(JOBS)

program: deps $(BUILD)/build.ninja
	@cmake --build $(BUILD) -j $(JOBS) --target mox_program

run: program
	@bash scripts/run-app.sh $(BUILD) $(ARGS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

sanitize:
	@$(MAKE) test BUILD=build-asan CMAKE_ARGS="-DMOX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

tsan:
	@$(MAKE) build BUILD=build-tsan CMAKE_ARGS="-DMOX_TSAN=ON -DCMAKE_BUILD_TYPE=Debug"
	@ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -L threads

fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DMOX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
	@cmake --build build-fuzz -j $(JOBS)
	@bash scripts/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)

# `make bench BENCH="bench_kiv_reader bench_transcode"` runs only those.
bench: build
	@bash scripts/run-benchmarks.sh $(BUILD) $(BENCH)

# A long session of the program under Xvfb: `make soak SOAK_ARGS="--frames=2000"`.
soak: build
	@bash scripts/run-soak.sh $(BUILD) $(SOAK_ARGS)

# How strong the random walks are, by hand (not in `make test`): each fault of tests/walk_faults
# put into a scratch copy of the source in turn, the walks built and run (scripts/walk-check.sh).
walk-check: deps
	@bash scripts/walk-check.sh

clean:
	@rm -rf build build-asan build-tsan build-fuzz
