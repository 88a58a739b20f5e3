-- Nothing changes on SQL Server: the pickers read the whole table. This step only records
-- the version.
delete from schema_version;
insert into schema_version (version) values (4);
