#pragma once

#include <string>

#include "devserver/options.h"
#include "devserver/store.h"
#include "platform/error.h"

namespace devserver {

// Builds a store from a seed or state document:
//   {"organizations":[{"id","name","owner","created_at","projects":[{"id","name","description",
//     "created_at","apps":[{"name","description","sync_integrations":[...],"created_at",
//     "created_by","updated_at","updated_by","secrets":[{"name","value"} or {"name",
//     "versions":["v1", {"value","created_at","created_by"}, ...]}]}],
//     "sync_integrations":[{"name","type","details":{...}}]}]}]}
// Every key but the names is optional: IDs default to fresh UUIDs, times to now and principals to
// the seeding principal.
platform::Result<Store> ParseStore(const std::string& json, Time now, const Principal& seeder);

// The whole store in the same format, every value included, for the state file.
std::string SerializeStore(const Store& store);

// A store with one organization and one project, for a start without seed.
Store DefaultStore(Time now, const Principal& seeder);

// Adds bulk.secrets secrets named BULK_00000... with values of bulk.valueBytes bytes to the app
// bulk.app of the store's first project (created when missing).
void AddBulkSecrets(Store& store, const BulkSeed& bulk, Time now, const Principal& seeder);

}  // namespace devserver
