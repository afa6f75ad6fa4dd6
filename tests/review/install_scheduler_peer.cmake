# Installs ts-fsrs and the optimiser binding for the peer tests: npm ci in
# PEER, which holds the package.json and package-lock.json that pin them, with npm's cache there too.
# A failure (no registry reachable, say) is a warning, not a failed build:
# the test then says what is missing, and fails only under REQUIRE_PEERS=1.
# Run as: cmake -DNPM=... -DPEER=... -P install_scheduler_peer.cmake
execute_process(
  COMMAND ${NPM} ci --no-audit --no-fund --ignore-scripts --cache ${PEER}/npm-cache
  WORKING_DIRECTORY ${PEER}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output
  TIMEOUT 300)
file(WRITE ${PEER}/npm-ci.log "${output}")
if(NOT result EQUAL 0)
  message(WARNING "npm ci of the peers in ${PEER} failed (${result}); the peer tests will say so. "
                  "What npm said is in ${PEER}/npm-ci.log.")
endif()
