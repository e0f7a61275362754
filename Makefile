# The front door: `make run` plays, `make test` checks everything. Both install what is missing.
.DEFAULT_GOAL := build
.PHONY: build run test deps format format-check clean bench soak

JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
ASAN_DIR := build/asan
TSAN_DIR := build/tsan
LOGIC_DIR := build/logic

# --- Debian packages ---
# A goal installs, before it builds anything and in one go, every Debian package that it and the
# goals it runs will need: tools/deps.sh installs the missing ones as root, or through sudo where
# it can be used, or else names them all in one line to run as root and stops. Each package is
# named once, in the list of what needs it; GOAL_PACKAGES.<goal> says which lists a goal needs,
# and `deps` installs those of every goal on the command line (`make deps` alone: make test's).
#
# The game's faces: the windows are drawn in them, and the web edition serves cuts of them.
FONT_PACKAGES := fonts-liberation2 fonts-dejavu-core fonts-comfortaa
# What building and playing need (`make`, `make run`). The game runs as a Wayland client where
# there is no X display, on qt6-wayland (which the package only recommends: on X the game needs
# none of it).
BUILD_PACKAGES := cmake g++ make qt6-base-dev libfontconfig-dev libxcb1-dev \
                  qt6-translations-l10n qt6-wayland $(FONT_PACKAGES)
# What the tests of the C++ add: the compilers and checkers, the test framework, Qt's platform
# interface (a test puts clicks and keys in the window system's queue), the desktop files'
# validators, llvm-14 for its llvm-symbolizer (a fuzzer finding then names its
# functions), and the desktops the game is tested on (two headless Wayland compositors, weston
# and sway with wtype's virtual keyboard, an X window manager on a virtual X server, and Xlib's
# headers for the probe that times how soon the game's window is drawn again).
FORMAT_PACKAGES := clang-format
TEST_PACKAGES := $(FORMAT_PACKAGES) libgtest-dev libgmock-dev qt6-base-private-dev \
                 desktop-file-utils appstream groff-base \
                 clang libclang-rt-14-dev llvm-14 \
                 weston xvfb openbox x11-utils xdotool libx11-dev sway wtype
# The package tools (dpkg-dev and file for dpkg-shlibdeps, lintian) are PACKAGE_TOOLS, the web
# edition's WEB_PACKAGES and WEB_TEST_PACKAGES, in their sections below.

GOAL_PACKAGES.build = $(BUILD_PACKAGES)
GOAL_PACKAGES.run = $(BUILD_PACKAGES)
GOAL_PACKAGES.test = $(BUILD_PACKAGES) $(TEST_PACKAGES) $(PACKAGE_TOOLS) $(WEB_PACKAGES) \
                     $(WEB_TEST_PACKAGES)
GOAL_PACKAGES.deps = $(GOAL_PACKAGES.test)
GOAL_PACKAGES.format = $(FORMAT_PACKAGES)
GOAL_PACKAGES.format-check = $(FORMAT_PACKAGES)
GOAL_PACKAGES.screenshots = $(BUILD_PACKAGES) $(SCREENSHOT_TOOLS)
GOAL_PACKAGES.web = $(WEB_PACKAGES)
GOAL_PACKAGES.web-run = $(WEB_PACKAGES)
GOAL_PACKAGES.web-test = $(WEB_PACKAGES) $(WEB_TEST_PACKAGES)
GOAL_PACKAGES.web-screenshots = $(GOAL_PACKAGES.web-test)
GOAL_PACKAGES.web-bench = $(GOAL_PACKAGES.web-test) $(PEER_WEB_PACKAGES)
GOAL_PACKAGES.fuzz = $(BUILD_PACKAGES) $(TEST_PACKAGES)
GOAL_PACKAGES.fuzz-build = $(GOAL_PACKAGES.fuzz)
GOAL_PACKAGES.soak = $(BUILD_PACKAGES) $(TEST_PACKAGES)
GOAL_PACKAGES.desktops = $(BUILD_PACKAGES) $(TEST_PACKAGES)
GOAL_PACKAGES.bench = $(BUILD_PACKAGES) $(TEST_PACKAGES) $(BENCH_PACKAGES) $(WEB_PACKAGES) \
                      $(WEB_TEST_PACKAGES) $(PEER_WEB_PACKAGES)
GOAL_PACKAGES.package = $(BUILD_PACKAGES) $(PACKAGE_TOOLS)
GOAL_PACKAGES.package-reproducible = $(GOAL_PACKAGES.package)

deps:
	@sh tools/deps.sh $(sort $(foreach goal,$(or $(MAKECMDGOALS),$(.DEFAULT_GOAL)),$(GOAL_PACKAGES.$(goal))))

# The tests, and the tools they and the builds run, read no locale of the caller's: with no LANG
# at all (a base system), in C or in Russian they see the same texts, sorting and character set.
# The game itself (make run) starts in the caller's locale.
TEST_GOALS := test web-test soak fuzz desktops
$(TEST_GOALS): export LC_ALL := C.UTF-8
$(TEST_GOALS): export LANGUAGE :=

SOURCES = $(shell git ls-files '*.cpp' '*.h' 2>/dev/null || find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)

# What the builds print is kept to what finds a failure: a build that succeeds says nothing but
# its command; a compiler's message still comes whole, with the target that failed.
QUIET_BUILD := --log-level=NOTICE -DCMAKE_RULE_MESSAGES=OFF -DCMAKE_TARGET_MESSAGES=OFF
# Make inside cmake --build would name every directory it enters and leaves.
QUIET_MAKE := -- --no-print-directory

build: deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DFIFTEEN_TESTS=OFF $(QUIET_BUILD)
	cmake --build $(RELEASE_DIR) -j $(JOBS) $(QUIET_MAKE)

# The game plays in the current directory, where it keeps its champions file toppop.res.
run: build
	$(RELEASE_DIR)/app/fifteen

# The desktop tests on every desktop the game is tried on, X window managers and Wayland
# compositors, each installed from Debian when it is missing (tools/desktops.sh says how), and a
# table of desktop × rule; docs/desktops.md gives the last one.
.PHONY: desktops
desktops: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFIFTEEN_WERROR=ON $(QUIET_BUILD)
	cmake --build $(TEST_DIR) -j $(JOBS) $(QUIET_MAKE)
	sh tools/desktops.sh $(TEST_DIR) $(DESKTOPS)

# Pictures of the windows in docs/screenshots/, taken from the release build on a private X
# server (tools/screenshots.sh says how).
SCREENSHOT_TOOLS := xvfb xdotool imagemagick x11-utils
.PHONY: screenshots
screenshots: build
	tools/screenshots.sh $(RELEASE_DIR)/app/fifteen

format: deps
	@echo "clang-format: formatting $(words $(SOURCES)) files"
	@clang-format -i $(SOURCES)

format-check: deps
	@echo "clang-format: checking $(words $(SOURCES)) files"
	@clang-format --dry-run --Werror $(SOURCES)

# Every test three times: a normal build, one with the address and undefined sanitizers, and one
# with the thread sanitizer (the champions file's worker thread and everything it meets; what of
# Qt's own it leaves unwatched is in cmake/tsan.supp); and the logic alone, configured without
# the windows, as it builds on a machine without Qt. Then the
# package: lintian-clean and byte-identical when built again elsewhere. What is printed is what a
# reader needs to find a failure: tools/run_tests.sh gives the tests that did not pass, the
# summary and why a test was skipped, tools/fuzz_run.sh leaves out libFuzzer's line per new
# input, and web/tests/run.js prints a failing browser test whole and one line for the rest.
test: deps format-check
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFIFTEEN_WERROR=ON $(QUIET_BUILD)
	cmake --build $(TEST_DIR) -j $(JOBS) $(QUIET_MAKE)
	sh tools/run_tests.sh $(TEST_DIR) $(JOBS)
	cmake -S . -B $(LOGIC_DIR) -DCMAKE_BUILD_TYPE=Debug -DFIFTEEN_WERROR=ON -DFIFTEEN_WINDOWS=OFF $(QUIET_BUILD)
	cmake --build $(LOGIC_DIR) -j $(JOBS) $(QUIET_MAKE)
	sh tools/run_tests.sh $(LOGIC_DIR) $(JOBS)
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DFIFTEEN_WERROR=ON -DFIFTEEN_SANITIZE=ON $(QUIET_BUILD)
	cmake --build $(ASAN_DIR) -j $(JOBS) $(QUIET_MAKE)
	sh tools/run_tests.sh $(ASAN_DIR) $(JOBS)
	cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFIFTEEN_WERROR=ON -DFIFTEEN_TSAN=ON $(QUIET_BUILD)
	cmake --build $(TSAN_DIR) -j $(JOBS) $(QUIET_MAKE)
	sh tools/run_tests.sh $(TSAN_DIR) $(JOBS)
	$(MAKE) --no-print-directory fuzz-build FUZZ_CMAKE_FLAGS="$(QUIET_BUILD)"
	sh tools/fuzz_run.sh $(FUZZ_DIR)/fuzz/champions_fuzz 30 $(FUZZ_DIR)/corpus fuzz/corpus $(FUZZ_FLAGS)
	$(MAKE) --no-print-directory package-reproducible
	$(MAKE) --no-print-directory web-test

# --- The web edition ---
# `make web` builds the static site into build/web/: the logic compiled to WebAssembly by
# Debian's emscripten through CMake and its toolchain file (web/CMakeLists.txt: the logic's own
# sources and warnings, web/binding.cpp its one link to the page), the fonts and the page.
# `make web-run` serves that folder on 127.0.0.1 and prints the address. Every address in the
# site is relative, so the folder can be published as it is on any static file server. The fonts
# are the desktop's faces cut to the game's glyphs as WOFF2, with their licences
# (tools/web_fonts.sh says which and why).
WEB_DIR := build/web
WASM_DIR := build/wasm
WEB_PACKAGES := cmake make emscripten node-acorn python3 esbuild \
                fonttools python3-fonttools python3-brotli woff2 $(FONT_PACKAGES)
WEB_PORT ?= 8015
EMSCRIPTEN_TOOLCHAIN := /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
# Debian's em++ runs its JavaScript tools on the node first on PATH, which finds Debian's acorn
# only on Debian's module path when that node is not Debian's own.
WEB_ENV := NODE_PATH=/usr/share/nodejs
# em++ builds emscripten's own libraries, and its wasm-opt optimises, on every core the machine
# has unless told otherwise: JOBS bounds them too.
WEB_CORES := EMCC_CORES=$(JOBS) BINARYEN_CORES=$(JOBS)
.PHONY: web web-run
web: deps
	$(WEB_ENV) cmake -S . -B $(WASM_DIR) -DCMAKE_TOOLCHAIN_FILE=$(EMSCRIPTEN_TOOLCHAIN) \
	  -DCMAKE_BUILD_TYPE=MinSizeRel -DFIFTEEN_WERROR=ON -DFIFTEEN_SITE_DIR=$(CURDIR)/$(WEB_DIR) $(QUIET_BUILD)
	$(WEB_ENV) $(WEB_CORES) cmake --build $(WASM_DIR) -j $(JOBS) $(QUIET_MAKE)

web-run: web
	@echo "The game is at http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C ends the server)"
	cd $(WEB_DIR) && /usr/bin/python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

# The browser tests (web/tests/*.test.js, found by web/tests/run.js) drive the built site in
# Debian's chromium through playwright-core, and the main roads also in firefox-esr
# (puppeteer-core over WebDriver BiDi) and in WebKitGTK (webkit2gtk-driver's WebKitWebDriver and
# MiniBrowser, on an Xvfb server); the npm packages are pinned by web/tests/package-lock.json.
# Node and npm: a machine that has its own (as CI's image does) keeps them; elsewhere Debian's
# are installed, whose npm could not be installed beside another node anyway. Chromium keeps its
# pages in a sandbox made of user namespaces; where the kernel refuses those to this user (Debian's
# kernel.unprivileged_userns_clone=0, AppArmor's restriction, a chroot) it needs the setuid
# helper of chromium-sandbox instead. As root the tests start chromium without its sandbox.
WEB_TEST_PACKAGES = chromium $(CHROMIUM_SANDBOX) firefox-esr webkit2gtk-driver xvfb \
                    $(if $(shell command -v npm 2>/dev/null),,nodejs npm)
CHROMIUM_SANDBOX = $(shell [ "$$(id -u)" = 0 ] || \
  { [ "$$(cat /proc/sys/kernel/apparmor_restrict_unprivileged_userns 2>/dev/null)" != 1 ] && \
    unshare -Ur true 2>/dev/null; } || echo chromium-sandbox)
.PHONY: web-test web-test-npm web-bench
web-test-npm: deps
	cd web/tests && npm ci --no-audit --no-fund --loglevel=error

web-test: web web-test-npm
	node web/tests/run.js

# Pictures of the web windows in docs/screenshots/web_*.png, beside the desktop's.
.PHONY: web-screenshots
web-screenshots: web web-test-npm
	node web/tests/screenshots.js docs/screenshots

# Board drawn, playable, warm reload, bytes, CPU, memory and click to frame, round by round
# against the floor page and the peer: the fifteen of Simon Tatham's collection built for the web
# from Debian's source package by bench/peer_web.sh (where apt has no source lines it says how to
# add them, and the benchmark goes on without the peer). See web/tests/bench.js. Then the first
# paint and click to repaint in each engine, Chromium, Firefox and WebKitGTK (bench_engines.js).
WEB_BENCH_ROUNDS ?= 20
WEB_BENCH_CLICKS ?= 600
PEER_WEB_DIR := build/bench/peer-web
PEER_WEB_PACKAGES := emscripten cmake make dpkg-dev perl
web-bench: web web-test-npm
	@sh bench/peer_web.sh $(PEER_WEB_DIR) || echo "web bench: without the peer"
	FIFTEEN_PEER_WEB=$(PEER_WEB_DIR) node web/tests/bench.js $(WEB_BENCH_ROUNDS) $(WEB_BENCH_CLICKS)
	node web/tests/bench_engines.js $(WEB_BENCH_ROUNDS) 200

# --- Fuzzing the champions file ---
# The loader under libFuzzer with clang's address and undefined sanitizers. `make test` replays
# the seed corpus fuzz/corpus and fuzzes for 30 s; `make fuzz` fuzzes for FUZZ_TIME seconds. New
# inputs go to build/fuzz/corpus, findings to build/fuzz/ (crash-*, timeout-*, oom-*).
FUZZ_DIR := build/fuzz
FUZZ_TIME ?= 300
FUZZ_FLAGS = -max_len=100000 -timeout=10 -rss_limit_mb=512 -print_final_stats=1 \
             -artifact_prefix=$(FUZZ_DIR)/
.PHONY: fuzz fuzz-build
fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DFIFTEEN_FUZZ=ON -DFIFTEEN_WINDOWS=OFF -DFIFTEEN_TESTS=OFF -DFIFTEEN_WERROR=ON $(FUZZ_CMAKE_FLAGS)
	cmake --build $(FUZZ_DIR) --target champions_fuzz -j $(JOBS) $(QUIET_MAKE)

fuzz: fuzz-build
	sh tools/fuzz_run.sh $(FUZZ_DIR)/fuzz/champions_fuzz $(FUZZ_TIME) $(FUZZ_DIR)/corpus fuzz/corpus $(FUZZ_FLAGS)

# --- Benchmarks and the long soak ---
BENCH_DIR := build/bench
# What the benchmarks need beyond the build: the peers, an X server and the harness's libraries.
BENCH_PACKAGES := libbenchmark-dev libx11-dev libxdamage-dev libxtst-dev xvfb dbus sgt-puzzles gnome-taquin

# The rules' and the champions file's benchmarks, the real window's clock drift, then the
# start-up round-robin twice: at the machine's own fonts against the peers and Qt's floors (a
# bare window, and one with a label of text), and at about two thousand fonts (Noto, unpacked
# into the build by bench/many_fonts.sh, through a private FONTCONFIG_FILE) against the floors;
# then the first opening of each hidden window (bench/first_open.cpp, offscreen), last the
# game's cost idle and in a timed game, and click-to-repaint (bench/startup/idle.cpp); last the
# web edition in headless chromium (web/tests/bench.js).
BENCH_RUNS ?= 16
BENCH_FONTS := $(BENCH_DIR)/fonts
STARTUP_GOALS := -g "paint/qt_text<=1.0" -g "rss/bare<=1.25" -g "rss/qt_text<=1.10"
bench: deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DFIFTEEN_TESTS=OFF -DFIFTEEN_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	$(BENCH_DIR)/bench/logic_bench
	@if [ -x $(BENCH_DIR)/bench/champions_bench ]; then $(BENCH_DIR)/bench/champions_bench; fi
	@if [ -x $(BENCH_DIR)/bench/clock_drift ]; then $(BENCH_DIR)/bench/clock_drift; \
	 else echo "clock drift: no game window yet"; fi
	STARTUP_HARNESS=$(CURDIR)/$(BENCH_DIR)/bench/startup $(BENCH_DIR)/bench/startup_proc_test
	@fonts=$$(bench/many_fonts.sh $(BENCH_FONTS)) || exit 1; \
	 echo "start-up: $$(fc-list | wc -l) fonts on this machine; $$fonts with $(BENCH_FONTS)/fonts.conf"
	@ours="" ref="-r bare"; \
	 [ -x $(BENCH_DIR)/app/fifteen ] && ours="ours=$(CURDIR)/$(BENCH_DIR)/app/fifteen" ref="-r ours"; \
	 [ -n "$$ours" ] || echo "start-up: no game window yet; the peers and the bare window only"; \
	 floors="bare=$(CURDIR)/$(BENCH_DIR)/bench/bare_qt"; \
	 text="qt_text=$(CURDIR)/$(BENCH_DIR)/bench/bare_qt --text"; \
	 echo "=== start-up at the machine's own fonts ==="; \
	 $(BENCH_DIR)/bench/startup -n $(BENCH_RUNS) -k $$ref $(STARTUP_GOALS) -e NO_AT_BRIDGE=1 \
	   $$ours sgt=/usr/games/sgt-fifteen taquin=/usr/games/gnome-taquin "$$floors" "$$text" && \
	 echo "=== start-up at about two thousand fonts ===" && \
	 $(BENCH_DIR)/bench/startup -n $(BENCH_RUNS) -k $$ref $(STARTUP_GOALS) -e NO_AT_BRIDGE=1 \
	   -e FONTCONFIG_FILE=$(CURDIR)/$(BENCH_FONTS)/fonts.conf $$ours "$$floors" "$$text"
	@if [ -x $(BENCH_DIR)/bench/first_open ]; then \
	   echo "=== the first opening of each hidden window, building included ==="; \
	   QT_QPA_PLATFORM=offscreen $(BENCH_DIR)/bench/first_open 15; fi
	@if [ -x $(BENCH_DIR)/bench/idle ] && [ -x $(BENCH_DIR)/app/fifteen ]; then \
	   echo "=== the game idle, in a timed game, and click to repaint ==="; \
	   $(BENCH_DIR)/bench/idle -s 30 -c 200 $(CURDIR)/$(BENCH_DIR)/app/fifteen; fi
	@echo "=== the web edition ==="
	@$(MAKE) --no-print-directory web-bench

# The long soaks: a million events over the logic, a hundred thousand on the real windows and
# five thousand killed saves of each way (`make test` runs short ones). FIFTEEN_SOAK_SEED,
# FIFTEEN_WINDOW_SOAK_SEED and FIFTEEN_CHAMPIONS_KILL_SEED replay one.
soak: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFIFTEEN_WERROR=ON
	cmake --build $(TEST_DIR) -j $(JOBS) --target soak_test window_soak_test champions_kill_test
	FIFTEEN_SOAK_EVENTS=$${FIFTEEN_SOAK_EVENTS:-1000000} $(TEST_DIR)/tests/soak_test
	FIFTEEN_CHAMPIONS_KILLS=$${FIFTEEN_CHAMPIONS_KILLS:-5000} $(TEST_DIR)/tests/champions_kill_test
	QT_QPA_PLATFORM=offscreen FIFTEEN_WINDOW_SOAK_EVENTS=$${FIFTEEN_WINDOW_SOAK_EVENTS:-100000} \
	  $(TEST_DIR)/tests/window_soak_test

# --- The Debian package ---
# `make package` builds the release for /usr and packs it with cpack, checks it with lintian
# (any error, warning, note or pedantic remark fails: the hardening shows only in notes) and names
# the .deb on its last line. dpkg-shlibdeps (dpkg-dev, which also needs `file`) works out the libraries it
# depends on. tools/check_package.sh installs the package on a clean system and starts the game.
#
# The build takes Debian's flags with all of its hardening (fortify, stack protector, PIE, relro
# and bind now); their -ffile-prefix-map keeps this directory's path out of the program. Files in
# the package carry the time of the last commit (or, in a copy without git, of NEWS's newest
# release), so that the same source gives the same package wherever it is built. The build starts
# afresh each time: what an earlier build left (a resource compiled with another commit's time)
# must not end up in the package.
PACKAGE_DIR := build/package
PACKAGE_TOOLS := dpkg-dev file lintian
DEBIAN_FLAGS := DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
ifeq ($(SOURCE_DATE_EPOCH),)
SOURCE_DATE_EPOCH := $(shell git log -1 --format=%ct 2>/dev/null || \
  date -u -d "$$(sed -n 's/^Version [^,]*, //p' NEWS | head -n 1)" +%s)
endif
export SOURCE_DATE_EPOCH
.PHONY: package
package: deps
	rm -rf $(PACKAGE_DIR)
	cmake -S . -B $(PACKAGE_DIR) -DCMAKE_BUILD_TYPE=Release -DFIFTEEN_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr $(QUIET_BUILD) \
	  -DCMAKE_CXX_FLAGS="$$($(DEBIAN_FLAGS) CPPFLAGS) $$($(DEBIAN_FLAGS) CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(DEBIAN_FLAGS) LDFLAGS)"
	cmake --build $(PACKAGE_DIR) -j $(JOBS) $(QUIET_MAKE)
	@if [ ! -x $(PACKAGE_DIR)/app/fifteen ]; then \
	  echo "There is no game window yet: nothing to package." >&2; exit 1; \
	fi
	cd $(PACKAGE_DIR) && cpack -G DEB
	lintian --allow-root --pedantic --display-info --fail-on error,warning,info,pedantic $(PACKAGE_DIR)/*.deb
	@deb=$$(ls $(PACKAGE_DIR)/*.deb); \
	 if dpkg-deb -f "$$deb" Depends | grep -q 'qt6-wayland'; then \
	   echo "The package depends on qt6-wayland; on X the game needs none of it." >&2; exit 1; fi; \
	 dpkg-deb -f "$$deb" Recommends | grep -qw 'qt6-wayland' || { \
	   echo "The package does not recommend qt6-wayland, the game's way onto Wayland." >&2; exit 1; }
	@echo "Package: $$(ls "$(CURDIR)"/$(PACKAGE_DIR)/*.deb)"

# The package, and the same package built at the same time from a copy of the source elsewhere:
# the two must be byte-identical.
.PHONY: package-reproducible
package-reproducible: deps
	tools/check_reproducible.sh

clean:
	rm -rf build
