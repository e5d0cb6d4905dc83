# Convenience front end for the CMake build.
#   make          build build/vortane, build/vortcfg and build/vortsim
#   make demo     build vortsim alone, write the example BBS folder into build/demo
#                 with vortsim --example, and rehearse one call-back there
#   make test     build the programs and the tests (GoogleTest) and run every test
#   make sanitize build and run every test under ASan and UBSan (build-asan/)
#   make bench    build the benchmarks in Release mode (build-bench/) and run them;
#                 BENCH_ARGS passes options, e.g. BENCH_ARGS=--benchmark_filter=Translate
#   make install  install the programs, man pages and documents under PREFIX
#                 (default /usr/local; DESTDIR is honoured)
#   make uninstall remove exactly what make install installed
#   make package  build the Debian package build/vortane_2.01_ARCH.deb
#   make fuzz     build the libFuzzer harnesses with clang (build-fuzz/) and run
#                 each for FUZZ_TIME seconds on its seed corpus
# CMAKE_ARGS passes options to a configure (the first one of a build folder);
# DEMO_ARGS replaces the demo's --real-time.
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
# Many tests spend their time in the program's own real-time waits, so at least
# eight run at once whatever the number of cores.
TEST_JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); [ $$n -lt 8 ] && n=8; echo $$n)
CMAKE_ARGS ?=
DEMO_ARGS ?= --real-time

FUZZ_TIME ?= 20

.PHONY: all demo test sanitize bench fuzz install uninstall package clean

# A build folder counts as configured once a configure has succeeded in it
# (its stamp .configured). A configure that fails removes its cache, so the
# next make configures again from the start instead of failing on a build
# folder without a build file. A folder configured before keeps its generator.
define configure
	@gen=$$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' $(1)/CMakeCache.txt 2>/dev/null); \
	cmake -S . -B $(1) -G "$${gen:-$(GENERATOR)}" $(2) $(CMAKE_ARGS) \
	  || { rm -f $(1)/CMakeCache.txt $(1)/.configured; exit 1; }
	@touch $(1)/.configured
endef

# The tests need GoogleTest. A build folder configured without it looks for it
# again first, so installing it is all make test needs.
define need_gtest
	@grep -q '^VORTANE_HAVE_GTEST:INTERNAL=1' $(1)/CMakeCache.txt || cmake $(1) >/dev/null 2>&1 || true
	@grep -q '^VORTANE_HAVE_GTEST:INTERNAL=1' $(1)/CMakeCache.txt \
	  || { echo "make test needs GoogleTest: install the Debian package libgtest-dev (bash .ci/install-deps does)" >&2; exit 1; }
endef

all: build/.configured
	cmake --build build -j $(JOBS)

build/.configured:
	$(call configure,build)

demo: build/.configured
	cmake --build build --target vortsim -j $(JOBS)
	rm -rf build/demo
	build/vortsim --example build/demo
	cd build/demo && ../vortsim $(DEMO_ARGS) story.scn

test: build/.configured
	$(call need_gtest,build)
	cmake --build build --target all vortane_tests -j $(JOBS)
	ctest --test-dir build --output-on-failure -j $(TEST_JOBS)

build-asan/.configured:
	$(call configure,build-asan,-DVORTANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)

sanitize: build-asan/.configured
	$(call need_gtest,build-asan)
	cmake --build build-asan --target all vortane_tests -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(TEST_JOBS)

build-bench/.configured:
	$(call configure,build-bench,-DVORTANE_BENCH=ON -DCMAKE_BUILD_TYPE=Release)

bench: build-bench/.configured
	cmake --build build-bench --target vortane_bench -j $(JOBS)
	build-bench/vortane_bench $(BENCH_ARGS)

install: all
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST="$(CURDIR)/build/install_manifest.txt" -P cmake/uninstall.cmake

package: all
	cmake --build build --target package

build-fuzz/.configured:
	$(call configure,build-fuzz,-DVORTANE_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++)

fuzz: build-fuzz/.configured
	cmake --build build-fuzz -j $(JOBS)
	bash fuzz/run build-fuzz $(FUZZ_TIME)

clean:
	rm -rf build build-asan build-bench build-fuzz
