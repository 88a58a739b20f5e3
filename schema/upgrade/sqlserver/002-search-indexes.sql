-- SQL Server has no trigram index here: the pickers read the whole table. This step only
-- records the version.
if object_id('schema_version') is null create table schema_version (version integer not null);
delete from schema_version;
insert into schema_version (version) values (2);
