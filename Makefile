# Convenience front end for the CMake build.
#   make          build build/vortane, build/vortcfg and build/vortsim
#   make demo     build, then rehearse one call-back in a fresh copy of demo/ (build/demo)
#   make test     build and run every test
#   make sanitize build and run every test under ASan and UBSan (build-asan/)
#   make bench    build the benchmarks in Release mode (build-bench/) and run them;
#                 BENCH_ARGS passes options, e.g. BENCH_ARGS=--benchmark_filter=Translate
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all demo test sanitize bench clean

all: build/CMakeCache.txt
	cmake --build build -j $(JOBS)

build/CMakeCache.txt:
	cmake -S . -B build -G "$(GENERATOR)"

demo: all
	rm -rf build/demo
	cp -R demo build/demo
	cd build/demo && ../make_demo_records && ../vortsim --real-time story.scn

test: all
	ctest --test-dir build --output-on-failure -j $(JOBS)

build-asan/CMakeCache.txt:
	cmake -S . -B build-asan -G "$(GENERATOR)" -DVORTANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

sanitize: build-asan/CMakeCache.txt
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS)

build-bench/CMakeCache.txt:
	cmake -S . -B build-bench -G "$(GENERATOR)" -DVORTANE_BENCH=ON -DCMAKE_BUILD_TYPE=Release

bench: build-bench/CMakeCache.txt
	cmake --build build-bench --target vortane_bench -j $(JOBS)
	build-bench/vortane_bench $(BENCH_ARGS)

clean:
	rm -rf build build-asan build-bench
