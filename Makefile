# Convenience front end for the CMake build.
#   make          build build/vortane and build/vortcfg
#   make test     build and run every test
#   make sanitize build and run every test under ASan and UBSan (build-asan/)
#   make fuzz     build the libFuzzer harnesses with clang (build-fuzz/) and run
#                 each for FUZZ_TIME seconds on its seed corpus
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_TIME ?= 20

.PHONY: all test sanitize fuzz clean

all: build/CMakeCache.txt
	cmake --build build -j $(JOBS)

build/CMakeCache.txt:
	cmake -S . -B build -G "$(GENERATOR)"

test: all
	ctest --test-dir build --output-on-failure -j $(JOBS)

build-asan/CMakeCache.txt:
	cmake -S . -B build-asan -G "$(GENERATOR)" -DVORTANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

sanitize: build-asan/CMakeCache.txt
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS)

build-fuzz/CMakeCache.txt:
	cmake -S . -B build-fuzz -G "$(GENERATOR)" -DVORTANE_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++

fuzz: build-fuzz/CMakeCache.txt
	cmake --build build-fuzz -j $(JOBS)
	bash fuzz/run build-fuzz $(FUZZ_TIME)

clean:
	rm -rf build build-asan build-fuzz
