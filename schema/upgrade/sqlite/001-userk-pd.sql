-- Operator passwords are stored as hashes of up to 128 characters, where older databases
-- declared userk.pd with 10. SQLite keeps text of any length whatever size a column
-- declares, so this step only records the version.
create table if not exists schema_version (version integer not null);
delete from schema_version;
insert into schema_version (version) values (1);
