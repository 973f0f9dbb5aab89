# Scrollwick: one Makefile drives both halves of the application.
#   make run   builds everything and starts the application (with the local stand-in service)
#   make test  builds everything and runs every test
SHELL := /bin/bash
.DEFAULT_GOAL := build

BUILD_DIR  ?= build
NATIVE_DIR := $(BUILD_DIR)/native
JOBS       ?= $(shell nproc)

.PHONY: deps npm-deps interface native build run test test-native test-unit test-browser test-e2e standin-data bench clean

deps:
	@bash scripts/install-deps.sh
	@$(MAKE) --no-print-directory npm-deps

# npm ci only when the lock file changed since the last install.
npm-deps: node_modules/.package-lock.json
node_modules/.package-lock.json: package-lock.json
	npm ci --no-audit --no-fund
	@touch $@

interface: npm-deps
	npm run --silent build

native: interface
	cmake -S native -B $(NATIVE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
	cmake --build $(NATIVE_DIR) -j $(JOBS)

build: deps
	@$(MAKE) --no-print-directory native

run: deps
	bash scripts/run.sh

test: build
	@$(MAKE) --no-print-directory standin-data test-native test-unit test-browser test-e2e

# The stand-in's text, archives and spoken chapters, made once under .cache/standin.
standin-data:
	node standin/prepare.mjs

test-native:
	ctest --test-dir $(NATIVE_DIR) --output-on-failure -j $(JOBS) -LE e2e

test-unit:
	npm run --silent typecheck
	npm run --silent test:unit
	npm run --silent test:standin

test-browser:
	SWK_HOST_COMMANDS=$(abspath $(NATIVE_DIR))/host-commands.json npm run --silent test:browser

test-e2e:
	ctest --test-dir $(NATIVE_DIR) --output-on-failure -L e2e

bench: build
	bash bench/run.sh

clean:
	rm -rf $(BUILD_DIR) dist
