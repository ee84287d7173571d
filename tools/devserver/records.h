#pragma once

#include "devserver/store.h"
#include "platform/json/writer.h"

namespace devserver {

// The wire form of the services' records, keys in the services' order, empty values left out
// and times always written.
void WritePrincipal(platform::json::Writer& w, const Principal& p);
void WriteApp(platform::json::Writer& w, const Project& project, const App& app);
// A secret with one of its versions; open adds the version's value. The latest version is
// written from the secret's ready wire form.
void WriteSecret(platform::json::Writer& w, const Secret& secret, const Version& version, bool open);
// The same, always encoded from the fields (what the ready wire forms are made of).
void WriteSecretRecord(platform::json::Writer& w, const Secret& secret, const Version& version, bool open);
void WriteVersion(platform::json::Writer& w, const Version& version, bool open);
void WriteSyncIntegration(platform::json::Writer& w, const Project& project, const SyncIntegration& s);
void WriteOrganization(platform::json::Writer& w, const Organization& org);
void WriteProject(platform::json::Writer& w, const Project& project);

// The connection-detail keys an answer may show for a kind of sync integration, and the ones a
// request may carry (credentials included).
const std::vector<std::string>& PublicDetailKeys(const std::string& type);
const std::vector<std::string>& RequestDetailKeys(const std::string& type);
// "aws_sm_connection_details" or "gh_repo_connection_details".
std::string DetailsKey(const std::string& type);

}  // namespace devserver
