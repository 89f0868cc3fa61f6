# The two everyday commands: `make run` builds and runs the program, `make test` builds and runs
# every test. `make bench` builds and runs the benchmarks, `make package` builds the Debian package.
# `make windows` cross-builds build-win64/survey.exe and build-win32/survey.exe (each with coord.err
# and survey-map.exe beside it), `make windows-package` zips them, `make windows-test` runs the
# 64-bit ones under Wine against the Linux build; only these three need the cross compilers and
# Wine. `make web` builds the browser edition into build-web/ and `make web-test` tests it; only
# these need emscripten, node and a browser.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
BENCH_ARGS ?=
MAKEFLAGS += --no-print-directory
# What tools/ensure-deps.sh installs and whether the tests are configured: `make run` needs only
# the program's packages, everything else the tests' too. A first `make run` leaves the tests out
# of the tree; one after `make test` keeps the tree as it is.
DEPS = test
TESTING = -DBUILD_TESTING=ON
run: DEPS = program
run: TESTING = $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DBUILD_TESTING=OFF)

WIN64_BUILD ?= build-win64
WIN32_BUILD ?= build-win32
WINDOWS_FLAGS ?= -DCMAKE_BUILD_TYPE=Release

.PHONY: all deps configure build run test bench package clean windows-deps windows \
	windows-package windows-test handout

all: build

deps:
	@tools/ensure-deps.sh $(DEPS)

configure: deps
	@[ -f $(BUILD)/CMakeCache.txt ] || echo "Configuring $(BUILD)/"
	@cmake -S . -B $(BUILD) $(TESTING) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# make run builds the program, its message file, make run's answer relay and survey-map (so the
# map of the run can be drawn right after it), showing only what the build has to say: warnings
# and errors, not its progress, but for one line of its own at a terminal (tools/quiet-build.sh).
# tools/run-survey.sh runs the program with the message file in reach, keeps the answers typed at
# a terminal in $(BUILD)/answers.txt, takes them back with `make run ANSWERS=file` and draws the
# run's map in $(BUILD)/map.svg. A run ended by Ctrl-C ends make by the same
# signal, without make's own lines about it.
ANSWERS ?=
RUN_TARGETS = survey message_file keep_answers survey-map
run: configure
	@tools/quiet-build.sh $(BUILD) $(JOBS) $(RUN_TARGETS)
	@tools/run-survey.sh "$(BUILD)" "$(ANSWERS)" || { status=$$?; \
		[ $$status -ne 130 ] || { kill -INT $$PPID; exit 0; }; exit $$status; }

# ctest's summary names the skipped tests; tools/skipped_tests.py adds the reason each one gave.
test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --output-junit ctest-report.xml; \
		status=$$?; python3 tools/skipped_tests.py $(BUILD)/ctest-report.xml; exit $$status

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target survey_bench survey
	@$(BUILD)/bench/survey_bench $(BENCH_ARGS)

# The Debian package, built from a fresh install of the tree into build/survey_*.deb.
package: build
	@cd $(BUILD) && cpack -G DEB

# The student handout: build/handout.html from docs/handout.md, and build/handout.pdf printed from
# it by chromium. Only this step needs a browser besides the browser edition's.
handout:
	@tools/ensure-deps.sh handout
	@tools/make-handout.sh $(BUILD)

windows-deps:
	@tools/ensure-deps.sh windows

windows: windows-deps
	@cmake -S . -B $(WIN64_BUILD) --toolchain cmake/toolchains/mingw-w64-x86_64.cmake \
		$(WINDOWS_FLAGS) >/dev/null
	@cmake --build $(WIN64_BUILD) -j $(JOBS)
	@cmake -S . -B $(WIN32_BUILD) --toolchain cmake/toolchains/mingw-w64-i686.cmake \
		$(WINDOWS_FLAGS) >/dev/null
	@cmake --build $(WIN32_BUILD) -j $(JOBS)

# build-win64/survey-<version>-win64.zip and build-win32/survey-<version>-win32.zip.
windows-package: windows
	@cd $(WIN64_BUILD) && cpack -G ZIP
	@cd $(WIN32_BUILD) && cpack -G ZIP

windows-test: windows configure
	@cmake --build $(BUILD) -j $(JOBS) --target survey message_file windows_message_file wine_tests
	@SURVEY_WIN64_BUILD="$(CURDIR)/$(WIN64_BUILD)" SURVEY_WIN32_BUILD="$(CURDIR)/$(WIN32_BUILD)" \
		$(BUILD)/tests/wine_tests

clean:
	@rm -rf $(BUILD)

# clang with libc++ into $(CLANG_BUILD)/: the program, survey-map, the message file, the tests
# (GoogleTest compiled from Debian's source package with the same compiler and library) and the
# fuzz targets, which the suite runs over their corpora; then the whole suite, and the program and
# survey-map of this build against those of $(BUILD), byte for byte: the runs of the backends'
# comparison, and the map corpus. The benchmarks stay
# out: the machine's Google Benchmark is compiled for libstdc++. The package strips its programs
# with binutils' strip: LLVM 14's refuses a static program's PLT relocations.
CLANG_BUILD ?= build-clang
CLANG_FLAGS = -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-stdlib=libc++ \
	-DCMAKE_STRIP=/usr/bin/strip -DSURVEY_GTEST_SOURCE=/usr/src/googletest -DSURVEY_FUZZ=ON \
	-DSURVEY_BENCH=OFF -DBUILD_TESTING=ON
.PHONY: clang-test
clang-test: configure
	@tools/ensure-deps.sh clang
	@[ -f $(CLANG_BUILD)/CMakeCache.txt ] || echo "Configuring $(CLANG_BUILD)/"
	@cmake -S . -B $(CLANG_BUILD) $(CLANG_FLAGS) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(CLANG_BUILD) -j $(JOBS) --target all map_corpus
	@ctest --test-dir $(CLANG_BUILD) --output-on-failure -j $(JOBS) --output-junit ctest-report.xml; \
		status=$$?; python3 tools/skipped_tests.py $(CLANG_BUILD)/ctest-report.xml; \
		[ $$status -eq 0 ]
	@cmake --build $(BUILD) -j $(JOBS) --target survey message_file survey-map
	@SURVEY_SECOND_BINARY="$(CURDIR)/$(BUILD)/survey" $(CLANG_BUILD)/tests/e2e_tests \
		--gtest_filter='Backends.*' --gtest_brief=1
	@tools/compare-maps.sh $(BUILD)/survey-map $(CLANG_BUILD)/survey-map \
		$(CLANG_BUILD)/tests/map/map_corpus

# Cross builds for aarch64, riscv64, s390x and i686 into build-<arch> (their compilers and qemu-user are
# installed for these two targets only), and their checks under the emulator against build/survey.
.PHONY: cross cross-check
cross:
	@JOBS=$(JOBS) tools/cross.sh build

cross-check: cross build
	@JOBS=$(JOBS) tools/cross.sh check

# The browser edition: the page in $(WEB_PAGE)/ (open index.html), built in $(WASM_BUILD)/ with the
# message-file generator of the native build. The toolchain finds its own node modules through
# NODE_PATH; its library cache is the package's prebuilt one.
WASM_BUILD ?= build-wasm
WEB_PAGE ?= build-web
WEB_ENV = NODE_PATH=/usr/share/nodejs
.PHONY: web-deps web web-package web-test bench-web
web-deps:
	@tools/ensure-deps.sh web

web: web-deps configure
	@cmake --build $(BUILD) -j $(JOBS) --target make_message_file
	@$(WEB_ENV) cmake -S . -B $(WASM_BUILD) --toolchain cmake/toolchains/wasm32-emscripten.cmake \
		-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DSURVEY_SOFT_EXTENDED=ON \
		-DSURVEY_MESSAGE_GENERATOR="$(CURDIR)/$(BUILD)/make_message_file" \
		-DSURVEY_PAGE_DIR="$(CURDIR)/$(WEB_PAGE)" -DSURVEY_NATIVE_BUILD="$(CURDIR)/$(BUILD)" >/dev/null
	@$(WEB_ENV) cmake --build $(WASM_BUILD) -j $(JOBS)

# $(BUILD)/survey-web-<version>.zip, beside the Debian package: the page, to unpack and open.
web-package: web
	@$(WEB_ENV) cmake --build $(WASM_BUILD) --target web_package

# The node build against the native program; the page of the zip, unpacked, in headless Chromium
# (and as a phone), and a typed session in Chromium, Firefox ESR and WebKitGTK (under Xvfb).
web-test: web-package
	@cmake --build $(BUILD) -j $(JOBS) --target survey survey-map message_file e2e_tests
	@ctest --test-dir $(WASM_BUILD) --output-on-failure

bench-web: web
	@cmake --build $(BUILD) -j $(JOBS) --target survey message_file
	@$(WEB_ENV) node bench/web_bench.mjs "$(CURDIR)/$(WEB_PAGE)" "$(CURDIR)/$(BUILD)" \
		"$(CURDIR)/$(WASM_BUILD)"
