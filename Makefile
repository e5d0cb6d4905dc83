# Convenience front end for the CMake build.
#   make          build build/vortane, build/vortcfg and build/vortsim
#   make demo     build, then rehearse one call-back in a fresh copy of demo/ (build/demo)
#   make test     build and run every test
#   make sanitize build and run every test under ASan and UBSan (build-asan/)
#   make bench    build the benchmarks in Release mode (build-bench/) and run them;
#                 BENCH_ARGS passes options, e.g. BENCH_ARGS=--benchmark_filter=Translate
#   make install  install the programs, man pages and README under PREFIX
#                 (default /usr/local; DESTDIR is honoured)
#   make uninstall remove exactly what make install installed
#   make package  build the Debian package build/vortane_2.01_ARCH.deb
#   make fuzz     build the libFuzzer harnesses with clang (build-fuzz/) and run
#                 each for FUZZ_TIME seconds on its seed corpus
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
# Many tests spend their time in the program's own real-time waits, so at least
# eight run at once whatever the number of cores.
TEST_JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); [ $$n -lt 8 ] && n=8; echo $$n)

FUZZ_TIME ?= 20

.PHONY: all demo test sanitize bench fuzz install uninstall package clean

all: build/CMakeCache.txt
	cmake --build build -j $(JOBS)

build/CMakeCache.txt:
	cmake -S . -B build -G "$(GENERATOR)"

demo: all
	rm -rf build/demo
	cp -R demo build/demo
	cd build/demo && ../make_demo_records && ../vortsim --real-time story.scn

test: all
	ctest --test-dir build --output-on-failure -j $(TEST_JOBS)

build-asan/CMakeCache.txt:
	cmake -S . -B build-asan -G "$(GENERATOR)" -DVORTANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

sanitize: build-asan/CMakeCache.txt
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(TEST_JOBS)

build-bench/CMakeCache.txt:
	cmake -S . -B build-bench -G "$(GENERATOR)" -DVORTANE_BENCH=ON -DCMAKE_BUILD_TYPE=Release

bench: build-bench/CMakeCache.txt
	cmake --build build-bench --target vortane_bench -j $(JOBS)
	build-bench/vortane_bench $(BENCH_ARGS)

install: all
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST="$(CURDIR)/build/install_manifest.txt" -P cmake/uninstall.cmake

package: all
	cmake --build build --target package

build-fuzz/CMakeCache.txt:
	cmake -S . -B build-fuzz -G "$(GENERATOR)" -DVORTANE_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++

fuzz: build-fuzz/CMakeCache.txt
	cmake --build build-fuzz -j $(JOBS)
	bash fuzz/run build-fuzz $(FUZZ_TIME)

clean:
	rm -rf build build-asan build-bench build-fuzz
