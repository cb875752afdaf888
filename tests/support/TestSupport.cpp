// Shared test helpers are added beside this file as the suites need them.
